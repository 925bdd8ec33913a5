// The polymorphic root shared by most engine classes, so that any of them can
// be down-cast with a type test.
#pragma once

class Void {
public:
    virtual void noop() {}
    virtual ~Void() = default;
};
