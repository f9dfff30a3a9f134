// Declaring members with MemberList: the mistakes a declaration can make are refused where it is made.
#include "platform/core/member_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kavo {
namespace {

struct Gauge : RefObject {
    int level = 0;
    int Level() const { return level; }
    std::string Name() const { return "gauge"; }
    MulticastDelegate<void(int)> changed;
};

TEST(MemberListTest, DeclarationMistakesAreRefused) {
    MemberList<Gauge> list;
    list.Property("Level", &Gauge::Level);
    EXPECT_THROW(list.Property("Level", &Gauge::Level), InvalidOperationError);  // twice in one class
    EXPECT_THROW(list.Notifies("changed"), InvalidOperationError);               // event not declared yet
    list.Field("level", &Gauge::level);
    EXPECT_THROW(list.Access(&Gauge::Name), InvalidOperationError);  // accessors of another type
    list.Event("changed", &Gauge::changed);
    EXPECT_THROW(list.Event("changed", &Gauge::changed), InvalidOperationError);

    auto gauge = std::make_shared<Gauge>();
    const PropertyInfo* level = MemberTable::FindProperty(TypeOf<Gauge>(), "Level");
    EXPECT_FALSE(level->CanWrite());
    EXPECT_THROW(level->SetValue(gauge.get(), Object(1)), InvalidOperationError);
}

}  // namespace
}  // namespace kavo
