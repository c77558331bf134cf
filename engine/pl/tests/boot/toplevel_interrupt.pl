% Interrupts on a terminal are served at once: at an idle prompt (the menu shows before
% anything more is typed, and the partly typed line is dropped), and during read/1, which reads
% again after "c" and is abandoned after "a". The menu takes one key: an unknown one lists the
% actions and asks again, and after "a" the next line typed is the next query.
