inner_says('inner_sibling beside inner').
