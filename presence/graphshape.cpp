/*
 * Derives a network's degree figures and its mean clustering coefficient from the nodes' degrees
 * and the triangle corners counted per degree.
 */
#include "graphshape.h"

#include <algorithm>

namespace presence {

// One slot per degree up to the largest, so that a node's degree indexes it. The degrees are kept
// by reference and must outlive this object.
TriangleCorners::TriangleCorners(const std::vector<std::uint32_t> &degrees)
    : degree(degrees)
    , corners(
          static_cast<std::size_t>(degrees.empty() ? 0 : *std::max_element(degrees.begin(), degrees.end()))
              + 1,
          0)
{
}

GraphShape TriangleCorners::shape() const
{
    GraphShape s;
    const std::size_t n = degree.size();
    if (n == 0)
        return s;
    // Whole numbers summed: the same whatever order the nodes come in.
    std::uint64_t sum = 0, squares = 0;
    for (const std::uint32_t d : degree) {
        sum += d;
        squares += static_cast<std::uint64_t>(d) * d;
        s.degreeMax = std::max(s.degreeMax, d);
    }
    const double nodes = static_cast<double>(n);
    s.degreeMean = static_cast<double>(sum) / nodes;
    // Rounding can leave equal degrees a hair below zero.
    s.degreeVariance = std::max(0.0, static_cast<double>(squares) / nodes - s.degreeMean * s.degreeMean);
    double local = 0;
    // Below degree 2 the divisor would be 0.
    for (std::size_t d = 2; d < corners.size(); ++d)
        if (corners[d] != 0)
            local +=
                static_cast<double>(corners[d]) / (static_cast<double>(d) * static_cast<double>(d - 1) / 2);
    s.clustering = local / nodes;
    return s;
}

} // namespace presence
