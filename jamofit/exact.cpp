// The fit at the layout's limit. Which syllables come out exact is settled
// first: a syllable that wants ink at a pixel can have it only through a
// piece that serves no exact syllable wanting the pixel off. Such a conflict
// is a row here: the syllable, and for each of its pieces the option "this
// piece has ink at this pixel", open while every syllable that uses the
// piece and wants the pixel off is missed. A local search over the missed
// set starts from the fast fit; once the exact set is fixed, each pixel is a
// small integer programme of its own that places the ink so that the missed
// syllables differ in as few pixels as possible. The bound comes from the
// same rows: the rows priced (near their linear relaxation, through minimum
// cuts; split on one syllable where that falls one short), disjoint sets of syllables that cannot all be exact, then one
// integer programme over all pixels (glpk) where it is small enough to finish.
#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "jamofit.h"
#include "problem.h"

namespace jamofit {

namespace {

struct Rows {
    std::vector<std::vector<int>> off;        // per option: its killers, the syllables wanting the pixel off
    std::vector<int> syl;                     // per row: the syllable wanting ink
    std::vector<std::array<int, 3>> opt;      // per row: its pieces' options (none past the pieces)
    std::vector<std::vector<int>> opt_rows;   // per option: the rows it opens
    std::vector<std::vector<int>> syl_rows;   // per syllable: its rows
    std::vector<std::vector<int>> syl_kills;  // per syllable: the options it closes while exact
};

Rows rows_of(const Problem& h) {
    Rows c;
    int n = int(h.code.size());
    c.syl_rows.resize(size_t(n));
    c.syl_kills.resize(size_t(n));
    std::vector<int> option(size_t(h.n_pieces));
    std::vector<uint8_t> want(h.code.size());
    std::vector<int> offs(size_t(h.n_pieces));
    for (int pixel = 0; pixel < 256; ++pixel) {
        for (int s = 0; s < n; ++s) want[size_t(s)] = wants(h, s, pixel);
        for (int g = 0; g < h.n_pieces; ++g) {
            offs[size_t(g)] = 0;
            option[size_t(g)] = none;
            for (int s : h.users[size_t(g)]) offs[size_t(g)] += !want[size_t(s)];
        }
        for (int s = 0; s < n; ++s) {
            if (!want[size_t(s)]) continue;
            const std::array<int, 3>& p = h.piece[size_t(s)];
            bool free = false;
            for (int g : p) free = free || (g != none && offs[size_t(g)] == 0);
            if (free) continue;
            std::array<int, 3> row{none, none, none};
            for (int k = 0; k < 3; ++k) {
                int g = p[size_t(k)];
                if (g == none) continue;
                if (option[size_t(g)] == none) {
                    option[size_t(g)] = int(c.off.size());
                    std::vector<int> killers;
                    for (int u : h.users[size_t(g)])
                        if (!want[size_t(u)]) {
                            killers.push_back(u);
                            c.syl_kills[size_t(u)].push_back(option[size_t(g)]);
                        }
                    c.off.push_back(std::move(killers));
                }
                row[size_t(k)] = option[size_t(g)];
            }
            c.syl_rows[size_t(s)].push_back(int(c.syl.size()));
            c.syl.push_back(s);
            c.opt.push_back(row);
        }
    }
    c.opt_rows.resize(c.off.size());
    for (size_t r = 0; r < c.syl.size(); ++r)
        for (int o : c.opt[r])
            if (o != none) c.opt_rows[size_t(o)].push_back(int(r));
    return c;
}

// The missed set and what it opens: an option is open when none of its
// killers is exact, a row is met when its syllable is missed or one of its
// options is open.
struct Search {
    const Rows& c;
    std::vector<uint8_t> missed;
    std::vector<int> exact_killers;  // per option
    std::vector<int> open;           // per row: its open options

    Search(const Rows& rows, const std::vector<uint8_t>& start)
        : c(rows), missed(start.size()), exact_killers(rows.off.size()), open(rows.syl.size()) {
        for (size_t o = 0; o < c.off.size(); ++o) exact_killers[o] = int(c.off[o].size());
        for (size_t r = 0; r < c.syl.size(); ++r)
            for (int o : c.opt[r])
                if (o != none && c.off[size_t(o)].empty()) open[r]++;
        for (size_t s = 0; s < start.size(); ++s)
            if (start[s]) miss(int(s));
    }
    void miss(int s) {
        missed[size_t(s)] = 1;
        for (int o : c.syl_kills[size_t(s)])
            if (--exact_killers[size_t(o)] == 0)
                for (int r : c.opt_rows[size_t(o)]) open[size_t(r)]++;
    }
    void hit(int s) {
        missed[size_t(s)] = 0;
        for (int o : c.syl_kills[size_t(s)])
            if (exact_killers[size_t(o)]++ == 0)
                for (int r : c.opt_rows[size_t(o)]) open[size_t(r)]--;
    }
    bool unmet(int r) const { return !missed[size_t(c.syl[size_t(r)])] && open[size_t(r)] == 0; }
    // Whether missed syllable s can be exact with nothing else changed (a
    // row may lose two options to it: it can share two pieces).
    std::vector<int> losing;  // per row, while can_hit counts
    bool can_hit(int s) {
        for (int r : c.syl_rows[size_t(s)])
            if (open[size_t(r)] == 0) return false;
        losing.resize(c.syl.size());
        std::vector<int> seen;
        bool ok = true;
        for (int o : c.syl_kills[size_t(s)])
            if (exact_killers[size_t(o)] == 0)
                for (int r : c.opt_rows[size_t(o)]) {
                    if (!losing[size_t(r)]++) seen.push_back(r);
                    ok = ok && (missed[size_t(c.syl[size_t(r)])] || open[size_t(r)] > losing[size_t(r)]);
                }
        for (int r : seen) losing[size_t(r)] = 0;
        return ok;
    }
    int count() const {
        int n = 0;
        for (uint8_t m : missed) n += m;
        return n;
    }
    // Every missed syllable that can be exact becomes so, in code order.
    void settle() {
        for (bool again = true; again;) {
            again = false;
            for (size_t s = 0; s < missed.size(); ++s)
                if (missed[s] && can_hit(int(s))) {
                    hit(int(s));
                    again = true;
                }
        }
    }
    // One missed syllable made exact by missing the syllables it would
    // break (or the killers of its cheapest option where it lacks one);
    // kept when fewer are missed after settling, else undone.
    bool improve(int s) {
        std::vector<uint8_t> before = missed;
        int was = count();
        hit(s);
        for (int r : c.syl_rows[size_t(s)]) {
            if (open[size_t(r)]) continue;
            int best = none;
            size_t cost = SIZE_MAX;
            for (int o : c.opt[size_t(r)]) {
                if (o == none) continue;
                size_t k = size_t(exact_killers[size_t(o)]);
                if (k < cost) cost = k, best = o;
            }
            for (int u : c.off[size_t(best)])
                if (!missed[size_t(u)]) miss(u);
        }
        for (int o : c.syl_kills[size_t(s)])
            for (int r : c.opt_rows[size_t(o)])
                if (unmet(r)) miss(c.syl[size_t(r)]);
        settle();
        if (count() < was) return true;
        for (size_t u = 0; u < missed.size(); ++u)
            if (missed[u] != before[u]) before[u] ? miss(int(u)) : hit(int(u));
        return false;
    }
};

// Given the exact syllables, the ink of one pixel: the exact ones right,
// then the fewest missed ones wrong, then the fewest pieces away from the
// vote.
void place(const Problem& h, int pixel, const std::vector<uint8_t>& exact, std::vector<Cell>& glyph) {
    int n = int(h.code.size());
    std::vector<uint8_t> want(h.code.size()), closed(size_t(h.n_pieces)), touched(size_t(h.n_pieces));
    for (int s = 0; s < n; ++s) want[size_t(s)] = wants(h, s, pixel);
    for (int s = 0; s < n; ++s)
        for (int g : h.piece[size_t(s)])
            if (g != none) {
                if (exact[size_t(s)] && !want[size_t(s)]) closed[size_t(g)] = 1;
                if (!exact[size_t(s)]) touched[size_t(g)] = 1;
            }
    std::vector<uint8_t> ink(size_t(h.n_pieces));
    std::vector<int> col(size_t(h.n_pieces), 0);
    glp_prob* lp = glp_create_prob();
    glp_set_obj_dir(lp, GLP_MIN);
    std::vector<int> ia{0}, ja{0};
    std::vector<double> ar{0};
    constexpr double weight = 1024;  // a wrong syllable outweighs any vote term
    for (int g = 0; g < h.n_pieces; ++g) {
        bool vote = vote_of(h, g, want);
        if (closed[size_t(g)]) continue;
        // Ink serves every syllable of a piece that only exact ones use.
        if (!touched[size_t(g)]) {
            ink[size_t(g)] = !h.users[size_t(g)].empty();
            continue;
        }
        col[size_t(g)] = glp_add_cols(lp, 1);
        glp_set_col_kind(lp, col[size_t(g)], GLP_BV);
        glp_set_obj_coef(lp, col[size_t(g)], vote ? -1 : 1);
    }
    auto add_row = [&](const std::vector<std::pair<int, double>>& terms, int type, double bound) {
        int r = glp_add_rows(lp, 1);
        glp_set_row_bnds(lp, r, type, bound, bound);
        for (auto [j, v] : terms) {
            ia.push_back(r);
            ja.push_back(j);
            ar.push_back(v);
        }
    };
    for (int s = 0; s < n; ++s) {
        bool lit = false;
        std::vector<int> vars;
        for (int g : h.piece[size_t(s)])
            if (g != none) {
                lit = lit || ink[size_t(g)];
                if (col[size_t(g)]) vars.push_back(col[size_t(g)]);
            }
        if (exact[size_t(s)]) {
            if (!want[size_t(s)] || lit) continue;
            std::vector<std::pair<int, double>> t;
            for (int j : vars) t.push_back({j, 1});
            add_row(t, GLP_LO, 1);  // the search made sure this can be met
            continue;
        }
        // A missed syllable's open pieces are all variables.
        if (vars.empty()) continue;
        int w = glp_add_cols(lp, 1);
        glp_set_col_kind(lp, w, GLP_BV);
        glp_set_obj_coef(lp, w, weight);
        if (want[size_t(s)]) {
            std::vector<std::pair<int, double>> t{{w, 1}};
            for (int j : vars) t.push_back({j, 1});
            add_row(t, GLP_LO, 1);  // wrong unless a piece has ink
        } else {
            for (int j : vars) add_row({{w, 1}, {j, -1}}, GLP_LO, 0);  // wrong if any has
        }
    }
    if (glp_get_num_cols(lp)) {
        glp_load_matrix(lp, int(ia.size()) - 1, ia.data(), ja.data(), ar.data());
        glp_iocp parm;
        glp_init_iocp(&parm);
        parm.presolve = GLP_ON;
        parm.msg_lev = GLP_MSG_OFF;
        glp_intopt(lp, &parm);
        for (int g = 0; g < h.n_pieces; ++g)
            if (col[size_t(g)]) ink[size_t(g)] = glp_mip_col_val(lp, col[size_t(g)]) > 0.5;
    }
    glp_delete_prob(lp);
    for (int g = 0; g < h.n_pieces; ++g)
        if (ink[size_t(g)]) glyph[size_t(g)][size_t(pixel / 16)] |= uint16_t(0x8000 >> (pixel % 16));
}

// A quick bound: sets of syllables that cannot all be exact (a row's
// syllable with one exact killer for each of its options), no two sharing
// a syllable, so that each costs a miss of its own. Rows with the fewest
// killers first: their sets are the likeliest to fit beside each other.
int disjoint_conflicts(const Rows& c) {
    std::vector<int> order(c.syl.size());
    std::vector<size_t> weight(c.syl.size());
    for (size_t r = 0; r < c.syl.size(); ++r) {
        order[r] = int(r);
        for (int o : c.opt[r])
            if (o != none) weight[r] += c.off[size_t(o)].size();
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return weight[size_t(a)] < weight[size_t(b)]; });
    std::vector<uint8_t> used(c.syl_rows.size());
    int count = 0;
    for (int r : order) {
        std::vector<int> set{c.syl[size_t(r)]};
        if (used[size_t(set[0])]) continue;
        bool whole = true;
        for (int o : c.opt[size_t(r)]) {
            if (o == none) continue;
            int pick = none;
            for (int k : c.off[size_t(o)]) {
                if (std::find(set.begin(), set.end(), k) != set.end()) {
                    pick = k;  // one syllable closing two of its pieces
                    break;
                }
                if (pick == none && !used[size_t(k)]) pick = k;
            }
            if (pick == none) {
                whole = false;
                break;
            }
            if (std::find(set.begin(), set.end(), pick) == set.end()) set.push_back(pick);
        }
        if (!whole) continue;
        for (int s : set) used[size_t(s)] = 1;
        count++;
    }
    return count;
}

constexpr int price_rounds = 150;  // the priced bound's steps at most
constexpr size_t split_tries = 8;  // syllables to split on at most

// A maximum flow (Dinic's) over a graph whose arcs stay while their
// capacities change from one solve to the next. glpk's own takes whole
// numbers only.
class Flow {
  public:
    explicit Flow(int nodes) : first_(size_t(nodes) + 1), level_(size_t(nodes)), next_(size_t(nodes)) {}
    int arc(int from, int to) {
        ends_.push_back({from, to});
        return int(ends_.size()) - 1;
    }
    // Once every arc is in: the arcs of each node side by side.
    void close() {
        for (auto [a, b] : ends_) first_[size_t(a) + 1]++, first_[size_t(b) + 1]++;
        for (size_t v = 1; v < first_.size(); ++v) first_[v] += first_[v - 1];
        std::vector<int> at(first_.begin(), first_.end() - 1);
        out_.resize(2 * ends_.size());
        to_.resize(2 * ends_.size());
        for (size_t i = 0; i < ends_.size(); ++i) {
            size_t a = size_t(at[size_t(ends_[i][0])]++), b = size_t(at[size_t(ends_[i][1])]++);
            out_[a] = int(2 * i), to_[a] = ends_[i][1];
            out_[b] = int(2 * i + 1), to_[b] = ends_[i][0];
        }
        cap_.assign(2 * ends_.size(), 0);
    }
    void set(int a, double c) {
        cap_[size_t(2 * a)] = c;
        cap_[size_t(2 * a + 1)] = 0;
    }
    // The flow's value; every arc's flow stays within its capacity, so the
    // value is at most the maximum even where rounding stops it short.
    double run(int s, int t) {
        double total = 0;
        while (levels(s, t)) {
            for (size_t v = 0; v < next_.size(); ++v) next_[v] = first_[v];
            for (double f; (f = push(s, t, std::numeric_limits<double>::infinity())) > eps;) total += f;
        }
        return total;
    }
    // After run: whether the residual graph reaches v from s.
    bool source_side(int v) const { return level_[size_t(v)] >= 0; }

  private:
    static constexpr double eps = 1e-11;
    std::vector<std::array<int, 2>> ends_;
    std::vector<int> first_, out_, to_, level_, next_, queue_;  // out_, to_: arc and its head, by node
    std::vector<double> cap_;
    // Levels from s, up to t's: nodes farther than t carry no shortest path.
    bool levels(int s, int t) {
        std::fill(level_.begin(), level_.end(), -1);
        queue_.assign(1, s);
        level_[size_t(s)] = 0;
        for (size_t k = 0; k < queue_.size(); ++k) {
            int v = queue_[k];
            if (level_[size_t(t)] >= 0 && level_[size_t(v)] >= level_[size_t(t)]) break;
            for (int i = first_[size_t(v)]; i < first_[size_t(v) + 1]; ++i) {
                int w = to_[size_t(i)];
                if (level_[size_t(w)] < 0 && cap_[size_t(out_[size_t(i)])] > eps) {
                    level_[size_t(w)] = level_[size_t(v)] + 1;
                    queue_.push_back(w);
                }
            }
        }
        return level_[size_t(t)] >= 0;
    }
    double push(int v, int t, double f) {
        if (v == t) return f;
        for (int& i = next_[size_t(v)]; i < first_[size_t(v) + 1]; ++i) {
            int e = out_[size_t(i)], w = to_[size_t(i)];
            if (cap_[size_t(e)] <= eps || level_[size_t(w)] != level_[size_t(v)] + 1) continue;
            double d = push(w, t, std::min(f, cap_[size_t(e)]));
            if (d > eps) {
                cap_[size_t(e)] -= d;
                cap_[size_t(e ^ 1)] += d;
                return d;
            }
        }
        return 0;
    }
};

// A bound near the rows' linear relaxation, in seconds where a solver takes
// minutes: each row (missed, or an option open) gets a price u >= 0 and
// leaves the constraints. What is left, an option open only with all its
// killers missed, is a closure problem, solved exactly as a minimum cut,
// and its value is at most the fewest misses for any prices (a syllable
// fixed missed or exact keeps that true of the fits that fix it so). A
// deflected subgradient step (aimed a little above `upper`, the misses of a
// known fit) moves the prices; the best value, rounded up, is the bound.
class Prices {
  public:
    Prices(const Rows& c, int n)
        : c_(c), n_(n), n_opt_(int(c.off.size())), src_(n + n_opt_), sink_(src_ + 1), flow_(sink_ + 1) {
        for (int v = 0; v < n + n_opt_; ++v) from_src_.push_back(flow_.arc(src_, v));
        for (int s = 0; s < n; ++s) to_sink_.push_back(flow_.arc(s, sink_));
        for (int o = 0; o < n_opt_; ++o)
            for (int k : c.off[size_t(o)]) needs_.push_back(flow_.arc(n + o, k));
        flow_.close();
        price_.assign(c.syl.size(), 0);
    }
    // The bound with syllable `fixed` (none: no syllable) missed or exact,
    // from the prices so far; stops once it meets `upper` (then that fit is
    // the best), after `rounds` or `seconds`, or when it has not risen by a
    // whole syllable for a while. *often: per syllable, how often the
    // closure missed it of late (where the relaxation is fractional).
    int bound(int upper, int fixed, bool missed, double theta, int rounds, double seconds,
              std::vector<double>* often) {
        int n_rows = int(c_.syl.size());
        if (often) often->assign(size_t(n_), 0);
        if (!n_rows) return 0;
        const double aim = upper + std::max(5.0, upper * 0.005), deflect = 0.7;
        const double inf = std::numeric_limits<double>::infinity();
        double best = -inf;
        int stale = 0, risen = 0;  // the round the rounded bound last rose
        auto start = std::chrono::steady_clock::now();
        std::vector<double> price = price_, dir(price.size()), on_opt(static_cast<size_t>(n_opt_)),
                            on_syl(static_cast<size_t>(n_));
        for (int round = 0; round < rounds && theta > 1e-4; ++round) {
            std::fill(on_opt.begin(), on_opt.end(), 0);
            std::fill(on_syl.begin(), on_syl.end(), 0);
            double sum = 0, gain = 0;
            for (int r = 0; r < n_rows; ++r) {
                double u = price[size_t(r)];
                sum += u;
                on_syl[size_t(c_.syl[size_t(r)])] += u;
                for (int o : c_.opt[size_t(r)])
                    if (o != none) on_opt[size_t(o)] += u;
            }
            // A missed syllable costs 1 less its rows' prices; an open option
            // earns its rows' prices.
            for (int s = 0; s < n_; ++s) {
                double p = on_syl[size_t(s)] - 1;
                gain += std::max(p, 0.0);
                flow_.set(from_src_[size_t(s)], s == fixed && missed ? inf : std::max(p, 0.0));
                flow_.set(to_sink_[size_t(s)], s == fixed && !missed ? inf : std::max(-p, 0.0));
            }
            for (int o = 0; o < n_opt_; ++o) {
                flow_.set(from_src_[size_t(n_ + o)], on_opt[size_t(o)]);
                gain += on_opt[size_t(o)];
            }
            for (int a : needs_) flow_.set(a, inf);
            double value = sum - (gain - flow_.run(src_, sink_));
            if (std::ceil(value - 1e-6) > std::ceil(best - 1e-6)) risen = round;
            if (value > best + 1e-9) {
                best = value, stale = 0;
                if (fixed == none) price_ = price;
            } else if (++stale >= 10) {
                theta /= 2, stale = 0;
            }
            if (often)
                for (int s = 0; s < n_; ++s)
                    (*often)[size_t(s)] = 0.9 * (*often)[size_t(s)] + 0.1 * flow_.source_side(s);
            if (std::ceil(best - 1e-6) >= upper || round - risen >= 25 ||
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
                break;
            double norm = 0;
            for (int r = 0; r < n_rows; ++r) {
                double g = 1 - flow_.source_side(c_.syl[size_t(r)]);
                for (int o : c_.opt[size_t(r)])
                    if (o != none) g -= flow_.source_side(n_ + o);
                double d = g + deflect * dir[size_t(r)];
                if (price[size_t(r)] <= 0 && d < 0) d = 0;
                dir[size_t(r)] = d;
                norm += d * d;
            }
            if (norm == 0) break;
            double step = theta * (aim - value) / norm;
            for (int r = 0; r < n_rows; ++r)
                price[size_t(r)] = std::max(0.0, price[size_t(r)] + step * dir[size_t(r)]);
        }
        return int(std::ceil(best - 1e-6));
    }

  private:
    const Rows& c_;
    int n_, n_opt_, src_, sink_;
    Flow flow_;
    std::vector<int> from_src_, to_sink_, needs_;
    std::vector<double> price_;  // the free bound's best prices
};

// The priced bound, and when it falls one short of `upper`, a split: every
// fit misses a syllable or makes it exact, so the smaller of the two bounds
// with it fixed is a bound too. Syllables the relaxation leaves nearest one
// half are tried first, from the free bound's prices.
int priced_misses(const Rows& c, int n, int upper, double seconds) {
    auto start = std::chrono::steady_clock::now();
    auto left = [&] {
        return seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    Prices p(c, n);
    std::vector<double> often;
    int lower = p.bound(upper, none, false, 1, price_rounds, seconds, &often);
    if (lower != upper - 1) return lower;
    std::vector<int> order;
    for (int s = 0; s < n; ++s)
        if (often[size_t(s)] > 0.05 && often[size_t(s)] < 0.95) order.push_back(s);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::abs(often[size_t(a)] - 0.5) < std::abs(often[size_t(b)] - 0.5);
    });
    for (size_t k = 0; k < order.size() && k < split_tries && left() > 0; ++k) {
        int exact = p.bound(upper, order[k], false, 0.25, price_rounds, left(), nullptr);
        if (exact < upper) continue;
        if (p.bound(upper, order[k], true, 0.25, price_rounds, left(), nullptr) >= upper) return upper;
    }
    return lower;
}

// The fewest syllables any fit must miss, or at least a lower bound on
// them: the rows of the syllables in `rows_of_these` (all rows when it is
// empty) as one integer programme; dropping rows only lowers the answer, so
// what comes out is a true bound. *proven says whether the search finished
// (else the relaxation's bound; -1 when not even that, or the programme is
// too large for it), and
// then *solution is its missed set.
constexpr size_t few_killers = 4;
constexpr int solver_rows = 5000;

// The programme of the fewest syllables missed: a column a syllable (1:
// missed) and one an option; a row for each syllable of rows_of_these
// (all, when empty) that is missed or has an option open, and rows that
// open an option only with its killers missed. Null when it has more rows
// than glpk finishes in time.
glp_prob* missed_programme(const Rows& c, int n, const std::vector<uint8_t>& rows_of_these) {
    glp_prob* lp = glp_create_prob();
    glp_set_obj_dir(lp, GLP_MIN);
    glp_add_cols(lp, n);
    for (int s = 1; s <= n; ++s) {
        glp_set_col_kind(lp, s, GLP_BV);
        glp_set_obj_coef(lp, s, 1);
    }
    std::vector<int> col(c.off.size(), 0), ia{0}, ja{0};
    std::vector<double> ar{0};
    auto put = [&](int r, int j, double v) {
        ia.push_back(r);
        ja.push_back(j);
        ar.push_back(v);
    };
    for (size_t r = 0; r < c.syl.size(); ++r) {
        int s = c.syl[r];
        if (!rows_of_these.empty() && !rows_of_these[size_t(s)]) continue;
        int row = glp_add_rows(lp, 1);
        glp_set_row_bnds(lp, row, GLP_LO, 1, 0);  // missed, or an option open
        put(row, s + 1, 1);
        for (int o : c.opt[r]) {
            if (o == none) continue;
            if (!col[size_t(o)]) {
                col[size_t(o)] = glp_add_cols(lp, 1);
                glp_set_col_kind(lp, col[size_t(o)], GLP_BV);
                // Open only with every killer missed: a row for each of a
                // few, one row for many (the same for whole numbers, and
                // far fewer rows).
                const std::vector<int>& killers = c.off[size_t(o)];
                if (killers.size() <= few_killers) {
                    for (int k : killers) {
                        int b = glp_add_rows(lp, 1);
                        glp_set_row_bnds(lp, b, GLP_UP, 0, 0);
                        put(b, col[size_t(o)], 1);
                        put(b, k + 1, -1);
                    }
                } else {
                    int b = glp_add_rows(lp, 1);
                    glp_set_row_bnds(lp, b, GLP_UP, 0, 0);
                    put(b, col[size_t(o)], double(killers.size()));
                    for (int k : killers) put(b, k + 1, -1);
                }
            }
            put(row, col[size_t(o)], 1);
        }
    }
    // glpk's branch and cut may overrun its time by minutes on a large
    // programme: the quick bound has to do there.
    if (glp_get_num_rows(lp) > solver_rows) {
        glp_delete_prob(lp);
        return nullptr;
    }
    glp_load_matrix(lp, int(ia.size()) - 1, ia.data(), ja.data(), ar.data());
    return lp;
}

int fewest_missed(const Rows& c, int n, const std::vector<uint8_t>& rows_of_these, double seconds,
                  bool* proven, std::vector<uint8_t>* solution) {
    *proven = false;
    glp_prob* lp = missed_programme(c, n, rows_of_these);
    if (lp == nullptr) return -1;
    auto start = std::chrono::steady_clock::now();
    auto left_ms = [&] {
        double used = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return int(std::max(1.0, (seconds - used) * 1000));
    };
    glp_smcp sp;
    glp_init_smcp(&sp);
    sp.msg_lev = GLP_MSG_OFF;
    sp.meth = GLP_DUALP;
    sp.tm_lim = left_ms();
    int lower = -1;
    if (glp_simplex(lp, &sp) == 0 && glp_get_status(lp) == GLP_OPT) {
        lower = int(std::ceil(glp_get_obj_val(lp) - 1e-6));
        glp_iocp ip;
        glp_init_iocp(&ip);
        ip.msg_lev = GLP_MSG_OFF;
        ip.tm_lim = left_ms();
        int rc = glp_intopt(lp, &ip);
        int status = glp_mip_status(lp);
        if (rc == 0 && status == GLP_OPT) {
            lower = int(std::lround(glp_mip_obj_val(lp)));
            *proven = true;
            solution->assign(size_t(n), 0);
            for (int s = 0; s < n; ++s) (*solution)[size_t(s)] = glp_mip_col_val(lp, s + 1) > 0.5;
        }
    }
    glp_delete_prob(lp);
    return lower;
}

}  // namespace

std::vector<Cell> fit_exact(const Layout& l, const std::vector<Cell>& target,
                            const std::vector<uint8_t>& known, double seconds, Report* report) {
    Problem h = problem(l, target, known);
    int n = int(h.code.size());
    std::vector<Cell> fast = fit(l, target, known, default_steps, nullptr);
    std::vector<uint8_t> missed(h.code.size());
    for (int s = 0; s < n; ++s) {
        Cell got{};
        for (int g : h.piece[size_t(s)])
            if (g != none)
                for (int r = 0; r < 16; ++r) got[size_t(r)] |= fast[size_t(g)][size_t(r)];
        missed[size_t(s)] = got != h.target[size_t(s)];
    }
    Rows c = rows_of(h);
    Search search(c, missed);
    search.settle();
    for (int s = 0; s < n; ++s)
        if (search.missed[size_t(s)]) search.improve(s);
    // The bound: the rows of the missed syllables first; while the answer
    // breaks rows of others, theirs join. An answer that breaks none is the
    // optimum, and its missed set is the one to fit.
    std::vector<uint8_t> best = search.missed, rows_of_these = search.missed, solution;
    auto start = std::chrono::steady_clock::now();
    int lower =
        seconds > 0 ? std::max(disjoint_conflicts(c), priced_misses(c, n, search.count(), seconds)) : -1;
    bool proven = lower == search.count();
    for (double left = proven ? 0 : seconds; left > 0;) {
        // More rows only raise the bound: the best so far stands.
        lower = std::max(lower, fewest_missed(c, n, rows_of_these, left, &proven, &solution));
        if (!proven) break;
        Search check(c, solution);
        bool grew = false;
        for (size_t r = 0; r < c.syl.size(); ++r)
            if (check.unmet(int(r)) && !rows_of_these[size_t(c.syl[r])])
                rows_of_these[size_t(c.syl[r])] = grew = true;
        if (!grew) {
            if (check.count() < search.count()) best = solution;
            break;
        }
        proven = false;  // only a lower bound so far
        left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<uint8_t> exact(h.code.size());
    for (int s = 0; s < n; ++s) exact[size_t(s)] = !best[size_t(s)];
    std::vector<Cell> glyph(size_t(h.n_pieces), Cell{});
    for (int pixel = 0; pixel < 256; ++pixel) place(h, pixel, exact, glyph);
    if (report) {
        *report = measure(l, glyph, target, known);
        report->bound = lower < 0 ? -1 : n - lower;
        report->proven = proven;
        std::vector<int> count(21 * 28), of(21 * 28);
        for (int s = 0; s < n; ++s) {
            size_t k = size_t(h.code[size_t(s)] % 588);
            of[k]++;
            count[k] += !exact[size_t(s)];
        }
        for (int k = 0; k < 21 * 28; ++k)
            if (count[size_t(k)])
                report->groups.push_back({k / 28 + 1, k % 28, count[size_t(k)], of[size_t(k)]});
    }
    return glyph;
}

bool exact_pieces(const Layout& l, const std::vector<Cell>& target, const std::vector<uint8_t>& known,
                  Report* report, std::vector<Cell>* pieces, std::string*) {
    *pieces = fit_exact(l, target, known, bound_seconds, report);
    return true;
}

}  // namespace jamofit
