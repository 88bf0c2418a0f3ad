#pragma once

#include "LanguageModel/QuantizedMatrix.h"

#include <QtGlobal>

#include <vector>

// A random 4-bit matrix, as wide as a test needs (the tiny model's are two or three groups
// wide), with scales of 0.001 to 0.021 and biases near -7.5 scales, as a model's weights have.
struct RandomMatrix
{
    std::vector<unsigned char> packed, scales, biases;
    QuantizedMatrix w;

    RandomMatrix(int rows, int cols, quint32 seed);
};
