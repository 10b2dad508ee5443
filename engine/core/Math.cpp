#include "engine/core/Math.h"

#include <algorithm>

namespace Engine {
namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

float Wrap360(double deg) {
    double r = std::fmod(deg, 360.0);
    if (r < 0) r += 360.0;
    float f = static_cast<float>(r);
    return f >= 360.0f ? 0.0f : f;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    float len = axis.magnitude();
    if (!(len > 0)) return identity();
    double half = degrees * kDegToRad * 0.5;
    float s = static_cast<float>(std::sin(half)) / len;
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

Quaternion Quaternion::Normalized() const {
    double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (!(n > 0)) return identity();
    return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = Normalized();
    double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Rotation matrix R = Ry * Rx * Rz; read the angles back from it.
    double m00 = 1 - 2 * (qy * qy + qz * qz);
    double m02 = 2 * (qx * qz + qy * qw);
    double m10 = 2 * (qx * qy + qz * qw);
    double m11 = 1 - 2 * (qx * qx + qz * qz);
    double m12 = 2 * (qy * qz - qx * qw);
    double m20 = 2 * (qx * qz - qy * qw);
    double m22 = 1 - 2 * (qx * qx + qy * qy);
    double sx = std::clamp(-m12, -1.0, 1.0);
    double ax = std::asin(sx);
    double ay, az;
    if (std::abs(sx) < 0.9999995) {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Gimbal lock: put all of the remaining turn on Y.
        ay = std::atan2(-m20, m00);
        az = 0;
    }
    return {Wrap360(ax * kRadToDeg), Wrap360(ay * kRadToDeg), Wrap360(az * kRadToDeg)};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // From the relative rotation's vector part and w: precise near 0, unlike acos of the dot.
    Quaternion r = a.Normalized().Inverse() * b.Normalized();
    double v = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
    return static_cast<float>(2.0 * std::atan2(v, std::abs(double(r.w))) * kRadToDeg);
}

}  // namespace Engine
