:- module(listing_loaded_mod, [lp/1]).
lp(X) :- lq(X).
lq(a).
