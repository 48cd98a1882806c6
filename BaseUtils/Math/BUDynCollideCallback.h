// The work done for each leaf that a bounding-volume tree query reaches.
#pragma once

template <class T>
class BUDbvtNode;

template <class T>
class BUDynCollideCallback {
public:
    virtual ~BUDynCollideCallback() = default;
    // Returns false to stop the query.
    virtual bool Process(const BUDbvtNode<T>* leaf) = 0;
};
