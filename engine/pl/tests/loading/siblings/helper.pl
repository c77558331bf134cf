% Not the one sub/main.pl means: found only from the top level.
helper_says('helper of the working directory').
