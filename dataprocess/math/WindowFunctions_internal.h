#pragma once
// Helpers of the window functions, not exported.
bool linspace(double a, double b, int n, double** out);
double besselI0(double x);
