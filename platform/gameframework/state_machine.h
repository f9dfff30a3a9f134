// The game framework's finite state machine: one node per state class, entered and left by class.
//
// ChangeState runs the exit hook of the current node, makes the new node current and then runs its enter
// hook, so an enter hook may itself change state. Changing to the current class leaves and re-enters it.
// A node class added twice, or a change to a class never added, is an error log that changes nothing.
// Nodes are named by their simple class name in the logs and in CurrentNode/PreviousNode.
#pragma once

#include <any>
#include <concepts>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/core/type_registry.h"

namespace kavo::platform::gameframework {

class StateMachine;

class IStateNode {
  public:
    virtual ~IStateNode() = default;
    // Called once, when the machine adds the node.
    virtual void OnCreate(StateMachine& machine) = 0;
    virtual void OnEnter() = 0;
    virtual void OnUpdate() = 0;
    virtual void OnExit() = 0;
};

template <class T>
concept StateNode = std::derived_from<T, IStateNode>;

class StateMachine {
  public:
    StateMachine() = default;
    // The owner is not owned; Owner<T>() gives it back as the type it was given as.
    template <class T>
    explicit StateMachine(T* owner) : m_owner(owner) {}
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    template <class T>
    T* Owner() const {
        T* const* owner = std::any_cast<T*>(&m_owner);
        return owner ? *owner : nullptr;
    }

    // Creates the node from args and calls its create hook.
    template <StateNode T, class... Args>
    void AddNode(Args&&... args) {
        if (Find(typeid(T)) >= 0) {
            LogDuplicate(TypeOf<T>().Name());
            return;
        }
        auto node = std::make_unique<T>(std::forward<Args>(args)...);
        node->OnCreate(*this);
        Add(typeid(T), TypeOf<T>().Name(), std::move(node));
    }

    // Enters the node of class T (leaving the current one, if any).
    template <StateNode T>
    void Run() {
        Change(typeid(T));
    }
    template <StateNode T>
    void ChangeState() {
        Change(typeid(T));
    }

    // Forwards the frame to the current node.
    void Update();

    // The node of class T, or null when it was never added.
    template <StateNode T>
    T* GetNode() const {
        const int index = Find(typeid(T));
        return index < 0 ? nullptr : static_cast<T*>(m_nodes[static_cast<size_t>(index)].state.get());
    }

    // Simple class names, valid as long as the machine; empty when there is none.
    std::string_view CurrentNode() const;
    std::string_view PreviousNode() const;
    // While the current node's exit hook runs: the node about to be entered (the same one when it is
    // re-entered). Empty otherwise.
    std::string_view NextNode() const;

  private:
    struct Node {
        std::type_index type;
        std::string name;
        std::unique_ptr<IStateNode> state;
    };

    int Find(std::type_index type) const;
    void Add(std::type_index type, std::string name, std::unique_ptr<IStateNode> state);
    void Change(const std::type_info& type);
    static void LogDuplicate(const std::string& name);

    std::any m_owner;
    std::deque<Node> m_nodes;  // adding never moves a node, so names and indices stay valid
    int m_current = -1;
    int m_previous = -1;
    int m_next = -1;
};

}  // namespace kavo::platform::gameframework
