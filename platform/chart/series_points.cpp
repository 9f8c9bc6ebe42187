#include "platform/chart/series_points.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace chart {

namespace {

// -0.0 and 0.0 are the same value on the chart; one bit pattern for both lets them hash alike.
double Unsigned0(double v) { return v == 0.0 ? 0.0 : v; }

std::size_t Mix(std::size_t h, std::uint64_t v) {
    return h ^ (std::hash<std::uint64_t>{}(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

}  // namespace

namespace detail {

std::size_t GroupKeyHash::operator()(const GroupStep& s) const noexcept {
    std::size_t h = std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(s.FromY));
    h = Mix(h, std::bit_cast<std::uint64_t>(s.ToY));
    return Mix(h, s.Color);
}

std::size_t GroupKeyHash::operator()(const GroupMark& m) const noexcept {
    return Mix(std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(m.Y)), m.Color);
}

}  // namespace detail

void PointGroup::Add(const TChartPoint& p, std::string_view label, std::uint64_t serial) {
    if (!points_.empty())
        steps_.Note({Unsigned0(points_.back().Y), Unsigned0(p.Y), p.Color}, serial);
    marks_.Note({Unsigned0(p.Y), p.Color}, serial);
    if (!label.empty())
        labels_.emplace_back(Count(), std::string(label));
    points_.push_back(p);
}

std::string_view PointGroup::LabelAt(int indexInGroup) const {
    // labels_ is sorted by index, since points are only appended.
    const auto it = std::lower_bound(labels_.begin(), labels_.end(), indexInGroup,
                                     [](const auto& entry, int i) { return entry.first < i; });
    return it != labels_.end() && it->first == indexInGroup ? std::string_view(it->second)
                                                            : std::string_view();
}

int SeriesPoints::Add(double key, const TChartPoint& p, std::string_view label) {
    if (!root_) {
        minX_ = maxX_ = p.X;
        minY_ = maxY_ = p.Y;
    } else {
        minX_ = std::min(minX_, p.X);
        maxX_ = std::max(maxX_, p.X);
        minY_ = std::min(minY_, p.Y);
        maxY_ = std::max(maxY_, p.Y);
    }
    const std::uint64_t serial = serial_++;

    Node* existing = root_.get();
    while (existing && existing->key != key)
        existing = key < existing->key ? existing->left.get() : existing->right.get();

    if (existing) {
        // Every node on the path to the group gains the point; every point to the left of the
        // path, and the group itself, lies before it.
        int position = 0;
        for (Node* n = root_.get();; ) {
            ++n->count;
            if (key < n->key) {
                n = n->left.get();
                continue;
            }
            position += CountOf(n->left) + n->group.Count();
            if (n == existing)
                break;
            n = n->right.get();
        }
        existing->group.Add(p, label, serial);
        return position;
    }

    auto node = std::make_unique<Node>(key, NextPriority());
    node->group.Add(p, label, serial);
    node->count = 1;
    root_ = Insert(std::move(root_), std::move(node));
    ++groups_;
    return PointsBefore(key);
}

void SeriesPoints::Clear() {
    root_.reset();
    groups_ = 0;
    serial_ = 0;
}

void SeriesPoints::Recount(Node& n) {
    n.count = CountOf(n.left) + n.group.Count() + CountOf(n.right);
}

std::unique_ptr<SeriesPoints::Node> SeriesPoints::Insert(std::unique_ptr<Node> tree,
                                                         std::unique_ptr<Node> node) {
    if (!tree)
        return node;
    if (node->priority > tree->priority) {
        Split(std::move(tree), node->key, node->left, node->right);
        Recount(*node);
        return node;
    }
    if (node->key < tree->key)
        tree->left = Insert(std::move(tree->left), std::move(node));
    else
        tree->right = Insert(std::move(tree->right), std::move(node));
    Recount(*tree);
    return tree;
}

// Splits a tree that does not hold key into the keys below it and the keys above it.
void SeriesPoints::Split(std::unique_ptr<Node> tree, double key, std::unique_ptr<Node>& less,
                         std::unique_ptr<Node>& greater) {
    if (!tree) {
        less.reset();
        greater.reset();
        return;
    }
    if (tree->key < key) {
        Split(std::move(tree->right), key, tree->right, greater);
        Recount(*tree);
        less = std::move(tree);
    } else {
        Split(std::move(tree->left), key, less, tree->left);
        Recount(*tree);
        greater = std::move(tree);
    }
}

int SeriesPoints::PointsBefore(double key) const {
    int before = 0;
    for (const Node* n = root_.get(); n;) {
        if (n->key < key) {
            before += CountOf(n->left) + n->group.Count();
            n = n->right.get();
        } else {
            n = n->left.get();
        }
    }
    return before;
}

const SeriesPoints::Node& SeriesPoints::Locate(int position, int& indexInGroup) const {
    const Node* n = root_.get();
    for (;;) {
        const int left = CountOf(n->left);
        if (position < left) {
            n = n->left.get();
            continue;
        }
        position -= left;
        if (position < n->group.Count()) {
            indexInGroup = position;
            return *n;
        }
        position -= n->group.Count();
        n = n->right.get();
    }
}

const TChartPoint& SeriesPoints::At(int position) const {
    int index = 0;
    const Node& n = Locate(position, index);
    return n.group.Points()[static_cast<std::size_t>(index)];
}

std::string_view SeriesPoints::LabelAt(int position) const {
    int index = 0;
    return Locate(position, index).group.LabelAt(index);
}

std::uint32_t SeriesPoints::NextPriority() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

}  // namespace chart
