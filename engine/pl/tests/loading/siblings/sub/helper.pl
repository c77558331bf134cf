helper_says('helper beside main').
