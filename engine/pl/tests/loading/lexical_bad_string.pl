string_before(1).
string_bad("abc).
string_after(2).
