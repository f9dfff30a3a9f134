/*
 * Keeps the nodes in a list and tracks the current, previous and next ones as indices into it,
 * with -1 for none. Each lookup by class is a linear search through Find, and Change moves the
 * indices around the exit and enter hooks. The name getters return views of the names stored in
 * the list, which stay valid because no node is ever removed.
 */
#include "platform/gameframework/state_machine.h"

#include "platform/core/format.h"
#include "platform/engine/log.h"

namespace kavo::platform::gameframework {

int StateMachine::Find(std::type_index type) const {
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].type == type) return static_cast<int>(i);
    }
    return -1;
}

void StateMachine::Add(std::type_index type, std::string name, std::unique_ptr<IStateNode> state) {
    // The create hook may have added the same class itself.
    if (Find(type) >= 0) {
        // The new node is dropped even though its create hook has already run; the one added first
        // stays.
        LogDuplicate(name);
        return;
    }
    m_nodes.push_back(Node{type, std::move(name), std::move(state)});
}

void StateMachine::LogDuplicate(const std::string& name) {
    Log::Error(Format("State node already added: {0}", name));
}

void StateMachine::Change(const std::type_info& type) {
    const int next = Find(type);
    if (next < 0) {
        Log::Error(Format("State node not found: {0}", kavo::detail::RuntimeType(type).Name()));
        return;
    }
    if (m_current >= 0) {
        m_next = next;
        m_nodes[static_cast<size_t>(m_current)].state->OnExit();
        m_next = -1;
    }
    // Going from node 0 to node 2 leaves previous 0 and current 2. The first change leaves
    // previous at -1, and re-entering a class makes both the same.
    m_previous = m_current;
    m_current = next;
    // Current before the enter hook runs, so that a change made from inside it leaves this node.
    m_nodes[static_cast<size_t>(next)].state->OnEnter();
}

void StateMachine::Update() {
    if (m_current >= 0) m_nodes[static_cast<size_t>(m_current)].state->OnUpdate();
}

std::string_view StateMachine::CurrentNode() const {
    return m_current < 0 ? std::string_view() : m_nodes[static_cast<size_t>(m_current)].name;
}

std::string_view StateMachine::PreviousNode() const {
    return m_previous < 0 ? std::string_view() : m_nodes[static_cast<size_t>(m_previous)].name;
}

std::string_view StateMachine::NextNode() const {
    return m_next < 0 ? std::string_view() : m_nodes[static_cast<size_t>(m_next)].name;
}

}  // namespace kavo::platform::gameframework
