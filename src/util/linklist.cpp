/*
 * Keeps the records in the order they were added, with one cursor, current, that First, Next and
 * Find move and that the copy, replace and remove calls work on. Add builds a node with NewNode
 * and links it with Insert; the list then owns it until RemoveCurrent or Clear frees it.
 */
#include "util/linklist.h"

#include <cstdlib>
#include <cstring>
#include <new>

LinkList::~LinkList() {
    if (count != 0) Clear();
}

void LinkList::FreeNode(Node* node) {
    std::free(node->data);
    delete node;
}

void LinkList::Clear() {
    Node* node = head;
    while (node) {
        Node* next = node->next;
        FreeNode(node);
        node = next;
    }
    head = tail = current = nullptr;
    count = 0;
}

int LinkList::SetNoDuplicates(int32_t flag) {
    // Records already in the list are not checked; the flag acts on later inserts.
    no_duplicates = flag;
    return 0;
}

LinkList::Node* LinkList::NewNode(const void* bytes, int32_t length) {
    Node* node = new (std::nothrow) Node{nullptr, length, nullptr, nullptr};
    if (!node) return nullptr;
    // malloc(0) may give null; keep one byte so an empty record is still a record.
    node->data = static_cast<uint8_t*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    if (!node->data) {
        delete node;
        return nullptr;
    }
    if (length > 0) std::memcpy(node->data, bytes, static_cast<size_t>(length));
    return node;
}

int LinkList::Insert(Node* node) {
    if (!head) {
        head = tail = current = node;
        count = 1;
        return 0;
    }
    // A refused node stays with the caller, which must free it, as Add does. The check walks the
    // whole list, so each insert costs more as the list grows.
    if (no_duplicates && Contains(node)) return -3;
    node->prev = tail;
    tail->next = node;
    tail = node;
    ++count;
    return 0;
}

int LinkList::Add(const void* bytes, int32_t length) {
    Node* node = NewNode(bytes, length);
    if (!node) return -2;
    int result = Insert(node);
    if (result != 0) FreeNode(node);
    return result;
}

int LinkList::AddString(const char* text) {
    // The terminating null is part of the record, so Current can be read as a C string.
    return Add(text, static_cast<int32_t>(std::strlen(text) + 1));
}

int LinkList::Contains(const Node* node) const {
    for (const Node* n = head; n; n = n->next)
        if (n->length == node->length &&
            (n->length == 0 ||
             std::memcmp(n->data, node->data, static_cast<size_t>(n->length)) == 0))
            return 1;
    return 0;
}

int LinkList::First() {
    if (!head) return -5;
    current = head;
    return 0;
}

int LinkList::Next() {
    // At the tail the cursor stays where it is, so Current still gives the last record.
    if (!current || !current->next) return -5;
    current = current->next;
    return 0;
}

void* LinkList::Current() const {
    return current ? current->data : nullptr;
}

int LinkList::CopyCurrent(void* destination) const {
    if (!current) return -5;
    std::memcpy(destination, current->data, static_cast<size_t>(current->length));
    return 0;
}

int LinkList::Find(const void* key, int32_t key_length) {
    for (Node* n = head; n; n = n->next)
        if (n->length >= key_length &&
            (key_length == 0 || std::memcmp(n->data, key, static_cast<size_t>(key_length)) == 0)) {
            current = n;
            return 0;
        }
    return -5;
}

int LinkList::ReplaceCurrent(const void* bytes) {
    if (!current) return -5;
    // The record keeps its length, so bytes must hold at least that many.
    std::memcpy(current->data, bytes, static_cast<size_t>(current->length));
    return 0;
}

int LinkList::RemoveCurrent() {
    if (!current) return -5;
    Node* node = current;
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    // The cursor moves on to the following record, so a removing loop must not call Next as well;
    // after the tail it is null.
    current = node->next;
    FreeNode(node);
    --count;
    return 0;
}
