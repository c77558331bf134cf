% The extensions boot/0 loads after the built-ins: '$extension'(Name) names each one, whose
% code is the image extensions/Name/code.w. None is built in yet.
'$extension'(_) :- fail.
