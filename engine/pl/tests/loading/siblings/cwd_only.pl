% Found from sub/main.pl through the working directory, since nothing beside it has the name.
cwd_only_says('cwd_only of the working directory').
