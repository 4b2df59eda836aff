// Moving an object to the first or last place among its siblings.
#include <gtest/gtest.h>

#include "engine/core/object.h"

namespace alefba {
namespace {

std::string Order(const GameObject& parent) {
  // One string holds the whole order, which can be read back because each child's name is a single
  // letter in these tests.
  std::string out;
  for (auto& c : parent.Children()) out += c->name;
  return out;
}

TEST(SiblingOrder, MovesOneChildAndKeepsTheOthersInOrder) {
  struct Case {
    char child;
    bool toFirst;
    const char* expect;
  };
  // The list covers moves from each end and from the middle, plus two that change nothing: A is
  // already first and D already last. Moving B first turns ABCD into BACD, so A, C and D keep
  // their order.
  for (Case c : {Case{'D', true, "DABC"}, Case{'B', true, "BACD"}, Case{'A', true, "ABCD"},
                 Case{'A', false, "BCDA"}, Case{'C', false, "ABDC"}, Case{'D', false, "ABCD"}}) {
    GameObject parent("P");
    for (const char* n : {"A", "B", "C", "D"}) parent.AddChild(std::make_unique<GameObject>(n));
    GameObject* child = parent.FindPath(std::string(1, c.child));
    ASSERT_NE(child, nullptr);
    if (c.toFirst)
      child->SetAsFirstSibling();
    else
      child->SetAsLastSibling();
    EXPECT_EQ(Order(parent), c.expect) << c.child << (c.toFirst ? " first" : " last");
    EXPECT_EQ(child->Parent(), &parent);
  }
}

TEST(SiblingOrder, AnObjectWithoutParentOrChildrenIsLeftAlone) {
  GameObject lone("L");
  lone.SetAsFirstSibling();
  lone.SetAsLastSibling();
  EXPECT_EQ(lone.Parent(), nullptr);

  GameObject parent("P");
  GameObject* only = parent.AddChild(std::make_unique<GameObject>("A"));
  only->AddChild(std::make_unique<GameObject>("a"));
  // A single child is both first and last, so neither move may change anything.
  only->SetAsLastSibling();
  only->SetAsFirstSibling();
  EXPECT_EQ(Order(parent), "A");
  EXPECT_EQ(Order(*only), "a") << "its own children go with it";
}

}  // namespace
}  // namespace alefba
