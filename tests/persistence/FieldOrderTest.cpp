/*
 * Runs the field order check on components that should pass it and on one built to fail it, so the
 * check itself is tested too.
 */
#include "FieldOrder.h"
#include "TestComponents.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace bramble {
namespace {

// The field list deliberately reverses the declaration order.
class Misordered : public Component {
public:
    int first = 0;
    int second = 0;
    BRAMBLE_FIELDS(Misordered, second, first)
};

TEST(FieldOrder, ListedMembersAppearInDeclarationOrder) {
    ExpectFieldsInDeclarationOrder<test::PotProbe>();
    ExpectFieldsInDeclarationOrder<test::DetectorProbe>();
}

TEST(FieldOrder, AListOutOfOrderIsReported) {
    EXPECT_NONFATAL_FAILURE(ExpectFieldsInDeclarationOrder<Misordered>(), "first is listed after second");
}

} // namespace
} // namespace bramble
