once_says('once_part beside main').
