#pragma once
// The order that the plain exchange sort leaves,
//
//     for (i = 0; i + 1 < n; ++i)
//         for (j = i + 1; j < n; ++j)
//             if (less(items[j], items[i]))
//                 swap(items[i], items[j]);
//
// equal items included, in O(n log n) instead of its n²/2 comparisons.
//
// Why it works. The pass for position i keeps a running minimum at i and
// swaps in every item strictly less than it, so the items of one class of
// equal ones (v) keep their order among themselves until v is the least
// left; from then on they are taken in the order they have. Until then, in
// each pass that takes a lesser item, only the first v of the remaining
// items can move, and only when no lesser item comes before it: it then
// jumps just behind the other v's that precede the next lesser item. Looked
// at through the v's and the lesser items only, in their first order: the v's
// met so far form a run, and each lesser item met after the run began turns
// that run by one (its first v goes behind the others). So with the v's at
// positions p1 < ... < pm and c_t lesser items after p_t (before p_t+1), the
// class's final order is that of a ring: v_t joins it in front of its head,
// then the head moves c_t places on. The ring is undone from the last v to the
// first over the class's m final places (a Fenwick tree finds the k-th free
// place), and the c_t are counted with a Fenwick tree of the lesser items'
// positions, classes taken from the least.
//
// `less` must be a strict weak order (equal: neither is less).

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace platform {

namespace exchange_sort_detail {

// Counts of marked places 0..n-1, with the k-th marked place.
class Fenwick {
public:
    explicit Fenwick(std::size_t n) : m_tree(n + 1, 0) {}
    void add(std::size_t place, int delta)
    {
        for (std::size_t i = place + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }
    // Marked places before `end`.
    int before(std::size_t end) const
    {
        int sum = 0;
        for (std::size_t i = end; i > 0; i -= i & (~i + 1))
            sum += m_tree[i];
        return sum;
    }
    // The marked place with k marked places before it.
    std::size_t kth(int k) const
    {
        std::size_t at = 0;
        std::size_t step = 1;
        while (step * 2 < m_tree.size())
            step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < m_tree.size() && m_tree[at + step] <= k) {
                at += step;
                k -= m_tree[at];
            }
        }
        return at;
    }

private:
    std::vector<int> m_tree;
};

} // namespace exchange_sort_detail

// The indexes of `items` in the order the exchange sort above leaves them.
template <typename List, typename Less>
std::vector<std::size_t> exchangeSortOrder(const List &items, Less less)
{
    using exchange_sort_detail::Fenwick;
    const std::size_t n = std::size_t(items.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Classes of equal items, the least first, each in its first order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return less(items[a], items[b]); });
    Fenwick lesser(n); // positions of the items of the classes already done
    std::vector<int> turns;
    std::vector<std::size_t> ring;
    for (std::size_t begin = 0; begin < n;) {
        std::size_t end = begin + 1;
        while (end < n && !less(items[order[begin]], items[order[end]]))
            ++end;
        const std::size_t m = end - begin;
        if (m > 1) {
            // c_t: lesser items between this v and the next (or the end).
            turns.assign(m, 0);
            for (std::size_t t = 0; t < m; ++t) {
                const std::size_t from = order[begin + t] + 1;
                const std::size_t to = t + 1 < m ? order[begin + t + 1] : n;
                turns[t] = lesser.before(to) - lesser.before(from);
            }
            // The ring undone: the head's rank among the free places.
            Fenwick free(m);
            for (std::size_t place = 0; place < m; ++place)
                free.add(place, 1);
            ring.assign(m, 0);
            int head = 0;
            for (std::size_t t = m; t > 0; --t) {
                const int size = int(t);
                const int before = ((head - turns[t - 1] % size) % size + size) % size;
                const int rank = (before + size - 1) % size;
                const std::size_t place = free.kth(rank);
                ring[place] = order[begin + t - 1];
                free.add(place, -1);
                head = before == 0 ? 0 : rank;
            }
            std::copy(ring.begin(), ring.end(), order.begin() + std::ptrdiff_t(begin));
        }
        for (std::size_t k = begin; k < end; ++k)
            lesser.add(order[k], 1);
        begin = end;
    }
    return order;
}

// Sorts `items` (a random-access list: QList, std::vector) into that order.
template <typename List, typename Less>
void exchangeSort(List &items, Less less)
{
    const std::vector<std::size_t> order = exchangeSortOrder(items, less);
    List sorted;
    sorted.reserve(items.size());
    for (std::size_t k : order)
        sorted.push_back(std::move(items[k]));
    items = std::move(sorted);
}

} // namespace platform
