// Stand-in: the model data that a 3D object and its instances share, until
// 3D objects land; only the animation handler is kept.
#pragma once

class ANAnimationHandler;

class GO3dObjSourceInfo {
public:
    ANAnimationHandler* animHandler = nullptr;
};
