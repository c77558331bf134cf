plain_says('plain_part beside main').
