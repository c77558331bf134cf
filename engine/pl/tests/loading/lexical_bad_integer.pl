int_before(1).
int_bad(a,
        99999999999).
int_after(2).
