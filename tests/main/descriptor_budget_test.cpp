#include "main/descriptor_budget.h"

#include <gtest/gtest.h>

namespace velmark {
namespace {

TEST(DescriptorBudget, ConversionsFitBesideTheWalkAndWhatIsOpen) {
  struct Case {
    rlim_t limit;
    std::size_t open;
    std::optional<std::size_t> conversions;
  };
  for (const Case c : {
           Case{RLIM_INFINITY, 3, std::nullopt},
           Case{1024, 3, (1024 - 3 - DESCRIPTORS_FOR_THE_WALK) / DESCRIPTORS_PER_CONVERSION},
           Case{100, 60, (100 - 60 - DESCRIPTORS_FOR_THE_WALK) / DESCRIPTORS_PER_CONVERSION},
           // Too few for even one: one is still tried, and what fails is reported.
           Case{12, 3, 1},
           Case{3, 3, 1},
           Case{0, 3, 1},
       }) {
    EXPECT_EQ(conversions_within(c.limit, c.open), c.conversions) << c.limit << " " << c.open;
  }
}

}  // namespace
}  // namespace velmark
