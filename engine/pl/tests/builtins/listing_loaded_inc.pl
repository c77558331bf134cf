% An operator that an included file defines, used after the include.
:- include(listing_loaded_inc_ops).
u(a <~> b).
