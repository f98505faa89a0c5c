// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The work one inspection may do, whatever the file asks for: a hostile
// container can make each of a few hundred reads decode a long chain of
// hunks. Work is counted in bytes' worth (a decoded byte, a byte read, a map
// entry walked), so that what is spent does not depend on the machine's
// speed. Copies and mends read whole disks and run without one.
namespace image {

// Enough for any disk a peer makes: a few hundred sectors read, their units
// decoded, a map walked to its end.
inline constexpr std::uint64_t InspectionWorkBudget = std::uint64_t(256) << 20;
// What walking one entry of a compressed map weighs.
inline constexpr std::uint64_t MapEntryWork = 8;

// Sets the budget of the work done on this thread while it lives.
class WorkBudget
{
public:
    explicit WorkBudget(std::uint64_t units);
    ~WorkBudget();
    WorkBudget(const WorkBudget &) = delete;
    WorkBudget &operator=(const WorkBudget &) = delete;

    bool spent() const { return m_spent; }

private:
    friend bool spendWork(std::uint64_t units);
    std::uint64_t m_left;
    bool m_spent = false;
    WorkBudget *m_outer;
};

// Takes units from this thread's budget: false once it is spent (and ever
// after), true where no budget is set.
bool spendWork(std::uint64_t units);

} // namespace image
