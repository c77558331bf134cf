% An interrupt while the interrupt menu waits for its key brings a menu of its own; after "c"
% in that one the first menu shows its prompt again and takes the next key.
