append(x, y, z).
last(a, b).
partition(p, l, i, e).
