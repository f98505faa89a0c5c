// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/work_budget.h"

namespace image {

namespace {

thread_local WorkBudget *current = nullptr;

} // namespace

WorkBudget::WorkBudget(std::uint64_t units)
    : m_left(units)
    , m_outer(current)
{
    current = this;
}

WorkBudget::~WorkBudget()
{
    current = m_outer;
}

bool spendWork(std::uint64_t units)
{
    WorkBudget *budget = current;
    if (!budget)
        return true;
    if (budget->m_spent || units > budget->m_left) {
        budget->m_spent = true;
        budget->m_left = 0;
        return false;
    }
    budget->m_left -= units;
    return true;
}

} // namespace image
