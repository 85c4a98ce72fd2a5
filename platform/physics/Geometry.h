#pragma once
#include <vector>

#include "platform/core/Math.h"

namespace plat::geom {

// Plane geometry the physics uses to turn authored outlines into shapes the
// solver accepts (convex, at most 8 corners, no slivers).

float SignedArea(const std::vector<Vec2>& poly);  // > 0 for counter-clockwise
bool IsConvex(const std::vector<Vec2>& poly);      // either winding; collinear corners allowed

// Drops points closer than `minDist` to the previous kept point (and, for a
// closed outline, the last point when it repeats the first).
std::vector<Vec2> Weld(const std::vector<Vec2>& points, float minDist, bool closed);
// Removes corners that lie on the line of their neighbours.
std::vector<Vec2> DropCollinear(const std::vector<Vec2>& poly, float tolerance);

// Convex hull, counter-clockwise, without collinear points.
std::vector<Vec2> ConvexHull(std::vector<Vec2> points);

// Splits a simple polygon (either winding) into convex pieces of at most
// `maxCorners` corners, counter-clockwise. Returns false when the outline is
// not simple (ear clipping finds no ear).
bool Decompose(const std::vector<Vec2>& poly, int maxCorners, std::vector<std::vector<Vec2>>& pieces);

}  // namespace plat::geom
