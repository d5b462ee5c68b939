// A dense square matrix factorised as P D A = L U, for the basis of one batch
// run (at most a few hundred rows): the refinement of the optimizer's answer
// in the model's double precision and its sensitivity ranges solve with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace vx {

// A pivot below this fraction of its column's largest entry makes the basis
// singular: the callers keep the optimizer's own values then.
inline constexpr double SINGULAR_PIVOT = 1.0E-11;

// Rows scaled by D, partial pivoting.
class DenseLu {
public:
    explicit DenseLu(size_t n) : n_(n), a_(n * n, 0.0), perm_(n) {}
    double& at(size_t r, size_t c) { return a_[r * n_ + c]; }

    // Each row is scaled by its largest entry first (a model's rows may differ
    // by many powers of ten); a pivot below SINGULAR_PIVOT makes the matrix
    // singular.
    bool factor() {
        scale_.assign(n_, 1.0);
        for (size_t r = 0; r < n_; ++r) {
            double row_max = 0;
            for (size_t c = 0; c < n_; ++c) row_max = std::max(row_max, std::fabs(at(r, c)));
            if (!(row_max > 0)) return false;
            scale_[r] = 1.0 / row_max;
            for (size_t c = 0; c < n_; ++c) at(r, c) *= scale_[r];
        }
        for (size_t i = 0; i < n_; ++i) perm_[i] = i;
        const double largest = 1.0;
        for (size_t k = 0; k < n_; ++k) {
            size_t p = k;
            for (size_t r = k + 1; r < n_; ++r)
                if (std::fabs(at(r, k)) > std::fabs(at(p, k))) p = r;
            if (!(std::fabs(at(p, k)) > SINGULAR_PIVOT * largest)) return false;
            if (p != k) {
                for (size_t c = 0; c < n_; ++c) std::swap(at(p, c), at(k, c));
                std::swap(perm_[p], perm_[k]);
            }
            const double pivot = at(k, k);
            for (size_t r = k + 1; r < n_; ++r) {
                const double f = at(r, k) / pivot;
                if (f == 0) continue;
                at(r, k) = f;
                for (size_t c = k + 1; c < n_; ++c) at(r, c) -= f * at(k, c);
            }
        }
        return true;
    }

    // A x = b
    std::vector<double> solve(const std::vector<double>& b) {
        std::vector<double> x(n_);
        for (size_t i = 0; i < n_; ++i) x[i] = b[perm_[i]] * scale_[perm_[i]];
        for (size_t i = 0; i < n_; ++i)
            for (size_t c = 0; c < i; ++c) x[i] -= at(i, c) * x[c];
        for (size_t i = n_; i-- > 0;) {
            for (size_t c = i + 1; c < n_; ++c) x[i] -= at(i, c) * x[c];
            x[i] /= at(i, i);
        }
        return x;
    }

    // A' x = b
    std::vector<double> solve_transposed(const std::vector<double>& b) {
        std::vector<double> w(b);
        for (size_t i = 0; i < n_; ++i) {
            for (size_t r = 0; r < i; ++r) w[i] -= at(r, i) * w[r];
            w[i] /= at(i, i);
        }
        for (size_t i = n_; i-- > 0;)
            for (size_t r = i + 1; r < n_; ++r) w[i] -= at(r, i) * w[r];
        std::vector<double> x(n_);
        for (size_t i = 0; i < n_; ++i) x[perm_[i]] = w[i] * scale_[perm_[i]];
        return x;
    }

private:
    size_t n_;
    std::vector<double> a_;
    std::vector<size_t> perm_;
    std::vector<double> scale_;  // row r of the matrix was multiplied by scale_[r]
};

}  // namespace vx
