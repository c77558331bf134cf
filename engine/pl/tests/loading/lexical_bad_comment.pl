comment_before(1).
/* never closed
comment_after(2).
