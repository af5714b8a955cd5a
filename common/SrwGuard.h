// Scope holds of an SRW lock, exclusive or shared.
#pragma once

#include <windows.h>

// Holds an SRW lock from construction to destruction, with one class for exclusive and one for
// shared holds. Only a reference is kept, so the lock must outlive the guard. These locks are not
// recursive: a thread must not take one it already holds.
class SrwExclusive {
public:
    explicit SrwExclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~SrwExclusive() { ReleaseSRWLockExclusive(&lock_); }
    SrwExclusive(const SrwExclusive&) = delete;
    SrwExclusive& operator=(const SrwExclusive&) = delete;

private:
    SRWLOCK& lock_;
};

// A shared hold cannot be upgraded; it must end before the same thread asks for an exclusive one.
class SrwShared {
public:
    explicit SrwShared(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockShared(&lock_); }
    ~SrwShared() { ReleaseSRWLockShared(&lock_); }
    SrwShared(const SrwShared&) = delete;
    SrwShared& operator=(const SrwShared&) = delete;

private:
    SRWLOCK& lock_;
};
