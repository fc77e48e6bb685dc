/*
 * Declares a list that owns its nodes and their bytes, and is walked through a single cursor kept
 * inside it, so nested walks over one list disturb each other.
 */
#pragma once

#include <cstdint>

// A doubly linked list of byte records, each copied in. Results: 0 ok, -2 no memory,
// -3 duplicate refused, -5 nothing there.
class LinkList {
  public:
    struct Node {
        uint8_t* data;
        int32_t length;
        Node* prev;
        Node* next;
    };

    LinkList() = default;
    ~LinkList();
    // A member-wise copy would share the nodes, and both destructors would free them.
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;

    void Clear();
    int32_t Count() const { return count; }
    int SetNoDuplicates(int32_t flag);
    int Add(const void* bytes, int32_t length);
    int AddString(const char* text);
    Node* NewNode(const void* bytes, int32_t length);
    // Takes over the node when it returns 0; otherwise the caller still owns it.
    int Insert(Node* node);
    int Contains(const Node* node) const;
    int First();
    int Next();
    void* Current() const;
    int CopyCurrent(void* destination) const;
    int Find(const void* key, int32_t key_length);
    int ReplaceCurrent(const void* bytes);
    int RemoveCurrent();

  private:
    static void FreeNode(Node* node);

    Node* head = nullptr;
    Node* tail = nullptr;
    // Null when the list is empty or the tail was removed through it.
    Node* current = nullptr;
    int32_t count = 0;
    int32_t no_duplicates = 0;
};
