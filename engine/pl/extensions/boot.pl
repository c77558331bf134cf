% The extensions that boot/0 loads after the built-in images: '$extension'(E) names the folder
% extensions/E, whose code.w is consulted as a library.
'$extension'(compression).
'$extension'(example_sets).
'$extension'(sockets).
