#pragma once
// The soft disc of the poly-line's caps and joints: full intensity at the centre, half at the
// radius, none half a pixel outside. Nothing for a radius <= 0.
void DrawGradualCircle(int width, int height, double cx, double cy, double radius, double intensity,
                       unsigned char* mask);
