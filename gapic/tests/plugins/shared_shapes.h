// Data classes that the two test plug-ins share: each plug-in registers one of them and reads
// objects of the other through a wrapper of its own, matched by type name.
#pragma once

#include <ostream>

struct test_point {
    int x = 0;
    int y = 0;
    test_point() = default;
    explicit test_point(long) : x(1), y(2) {}
    void Print(std::ostream &os) const { os << "point(" << x << "," << y << ")"; }
};

struct test_label {
    int length = 0;
    test_label() = default;
    void Print(std::ostream &os) const { os << "label" << length; }
};
