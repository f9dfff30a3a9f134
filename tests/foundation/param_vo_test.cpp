#include "foundation/param_vo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/kavo_test.h"

namespace kavo {
namespace {

using R = ParamGetResult;

struct ParamBase : RefObject {};
struct ParamDerived : ParamBase {};
struct ParamOther : RefObject {};

class ParamVoTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        RefPool::RemoveAll<ParamVo>();
    }
};

template <class T>
std::pair<R, T> Read(Object data, int index, T defaultValue) {
    ParamVo p(std::move(data));
    T out{};
    R result = p.Get(&out, index, defaultValue);
    return {result, out};
}

TEST_F(ParamVoTest, TextElementsParseAsTheExactNumericType) {
    EXPECT_EQ(Read<int>("42", 0, -1), std::make_pair(R::Success, 42));
    EXPECT_EQ(Read<int>("4x2", 0, -1), std::make_pair(R::ParseErr, -1));
    EXPECT_EQ(Read<int>(" -42 ", 0, -1), std::make_pair(R::Success, -42));
    EXPECT_EQ(Read<int>("", 0, -1), std::make_pair(R::ParseErr, -1));
    EXPECT_EQ(Read<uint8_t>("300", 0, 7), std::make_pair(R::ParseErr, uint8_t{7}));
    EXPECT_EQ(Read<int64_t>("9007199254740993", 0, 0), std::make_pair(R::Success, int64_t{9007199254740993}));
    EXPECT_EQ(Read<float>("1.5", 0, 0.0f), std::make_pair(R::Success, 1.5f));
    EXPECT_EQ(Read<double>("1e3", 0, 0.0), std::make_pair(R::Success, 1000.0));
    // A text is not a bool: only numbers go through the text path.
    EXPECT_EQ(Read<bool>("True", 0, false), std::make_pair(R::ParseErr, false));
    EXPECT_EQ(Read<std::string>("42", 0, "d"), std::make_pair(R::Success, std::string("42")));
}

TEST_F(ParamVoTest, IndexesSelectListItemsOrTheSingleValue) {
    Object texts(std::vector<Object>{"first", "second"});
    EXPECT_EQ(Read<std::string>(texts, 1, "d"), std::make_pair(R::Success, std::string("second")));
    EXPECT_EQ(Read<std::string>(texts, 2, "d"), std::make_pair(R::IndexIsOut, std::string("d")));
    EXPECT_EQ(Read<std::string>(texts, -1, "d"), std::make_pair(R::IndexIsLess, std::string("d")));
    EXPECT_EQ(Read<int>(Object(std::vector<int>{1, 2, 3}), 2, -1), std::make_pair(R::Success, 3));

    EXPECT_EQ(Read<int>(5, 0, -1), std::make_pair(R::Success, 5));
    EXPECT_EQ(Read<int>(5, 1, -1), std::make_pair(R::IndexIsOut, -1));
    EXPECT_EQ(Read<int>(5, -1, -1), std::make_pair(R::IndexIsLess, -1));
    EXPECT_EQ(Read<int>(Object(), 0, -1), std::make_pair(R::DataIsNull, -1));
    EXPECT_EQ(Read<int>(Object(), -1, -1), std::make_pair(R::DataIsNull, -1));
}

TEST_F(ParamVoTest, NonTextElementsMustAlreadyBeTheType) {
    // No widening or narrowing between numeric types.
    EXPECT_EQ(Read<int32_t>(int64_t{5}, 0, -1), std::make_pair(R::ParseErr, -1));
    EXPECT_EQ(Read<int64_t>(int64_t{5}, 0, -1), std::make_pair(R::Success, int64_t{5}));
    EXPECT_EQ(Read<double>(1.5f, 0, -1.0), std::make_pair(R::ParseErr, -1.0));

    // A null list item: null for references and texts, a failure for value types.
    Object withNull(std::vector<Object>{Object(), 1});
    EXPECT_EQ(Read<std::string>(withNull, 0, "d"), std::make_pair(R::Success, std::string()));
    EXPECT_EQ(Read<int>(withNull, 0, -1), std::make_pair(R::ParseErr, -1));
    auto nullRef = Read<std::shared_ptr<ParamBase>>(withNull, 0, std::make_shared<ParamBase>());
    EXPECT_EQ(nullRef.first, R::Success);
    EXPECT_EQ(nullRef.second, nullptr);

    // References read as any of their bases; an unrelated class fails.
    auto derived = std::make_shared<ParamDerived>();
    auto asBase = Read<std::shared_ptr<ParamBase>>(Object(derived), 0, nullptr);
    EXPECT_EQ(asBase.first, R::Success);
    EXPECT_EQ(asBase.second.get(), derived.get());
    EXPECT_EQ(Read<std::shared_ptr<ParamOther>>(Object(derived), 0, nullptr).first, R::ParseErr);

    // Object takes any element as it is.
    auto any = Read<Object>(Object(std::vector<Object>{int64_t{9}}), 0, Object());
    EXPECT_EQ(any.first, R::Success);
    EXPECT_TRUE(any.second.Is<int64_t>());
}

TEST_F(ParamVoTest, ValueFormDropsTheResultCode) {
    ParamVo p(Object(std::vector<Object>{"7", "x"}));
    EXPECT_EQ(p.Get<int>(0, -1), 7);
    EXPECT_EQ(p.Get<int>(1, -1), -1);
    EXPECT_EQ(p.Get<int>(5), 0);
}

TEST_F(ParamVoTest, PutClearsTheHolderAndTheNextGetReusesIt) {
    auto holder = ParamVo::Get("first");
    ParamVo* raw = holder.get();
    ParamVo::Put(std::move(holder));
    EXPECT_EQ(holder, nullptr);
    EXPECT_TRUE(raw->Data.IsNull());

    auto next = ParamVo::Get(12);
    EXPECT_EQ(next.get(), raw);
    EXPECT_EQ(next->Get<int>(), 12);
    ParamVo::Put(std::move(next));
}

TEST_F(ParamVoTest, AHolderIsNeverPutTwice) {
    // A null holder is ignored.
    EXPECT_NO_THROW(ParamVo::Put(nullptr));

    // The caller's pointer is emptied, so repeating the Put finds nothing instead of queueing it again.
    auto holder = ParamVo::Get(1);
    ParamVo* raw = holder.get();
    ParamVo::Put(std::move(holder));
    EXPECT_NO_THROW(ParamVo::Put(std::move(holder)));
    auto first = ParamVo::Get(5);
    auto second = ParamVo::Get(6);
    EXPECT_EQ(first.get(), raw);
    EXPECT_NE(second.get(), raw);
    ParamVo::Put(std::move(first));
    ParamVo::Put(std::move(second));

    // A copy kept past the open: the holder is cleared but not pooled, so it is never handed to a second
    // user while the copy exists.
    auto shared = ParamVo::Get(2);
    auto kept = shared;
    ParamVo::Put(std::move(shared));
    EXPECT_TRUE(kept->Data.IsNull());
    auto a = ParamVo::Get(3);
    auto b = ParamVo::Get(4);
    EXPECT_NE(a.get(), kept.get());
    EXPECT_NE(b.get(), kept.get());
    EXPECT_EQ(a->Get<int>(), 3);
    EXPECT_TRUE(kept->Data.IsNull());
    ParamVo::Put(std::move(a));
    ParamVo::Put(std::move(b));
}

}  // namespace
}  // namespace kavo
