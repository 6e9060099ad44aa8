#pragma once
// Whole-file rewrites that a crash or a full disk can never leave half
// done: the settings file, subject.txt, the board-menu cache, a thread file
// after a full download.
//
// BAtomicFile writes the new contents into a hidden temporary file in the
// target's own folder. The old file's attributes are copied onto it when it
// is opened, so the caller's WriteAttr calls replace or add to them, and
// its permissions are kept. Commit() flushes the data to disk and renames
// the temporary file over the target in one step. Until then the old file
// is untouched; when a write failed, or the object is destroyed or Unset
// without Commit(), the temporary file is removed and the old file stays as
// it was. A target that is a symbolic link is rewritten where it points.
//
// After a successful Commit() the object stays open on the file, now under
// the target's name, for reading back and for further attribute writes.
//
//   BAtomicFile file(path);
//   file.Write(body, size);
//   file.WriteAttrString("Last Modified", &modified);
//   if (file.Commit() != B_OK)
//       ...;   // the old file is intact
//
// The open mode's access part (B_WRITE_ONLY or B_READ_WRITE) is used;
// creating and erasing are implied, so the modes of a plain rewrite
// (B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE) can be passed unchanged.

#include "File.h"

#include <ctime>

class BAtomicFile : public BFile {
public:
	BAtomicFile();
	explicit BAtomicFile(const char* path, uint32 openMode = B_READ_WRITE);
	BAtomicFile(const BDirectory* dir, const char* name, uint32 openMode = B_READ_WRITE);
	BAtomicFile(const entry_ref* ref, uint32 openMode = B_READ_WRITE);
	~BAtomicFile() override;

	status_t SetTo(const char* path, uint32 openMode = B_READ_WRITE);
	status_t SetTo(const BDirectory* dir, const char* name, uint32 openMode = B_READ_WRITE);
	status_t SetTo(const entry_ref* ref, uint32 openMode = B_READ_WRITE);
	void Unset() override;

	// Answers the first write error, or the error of the flush or rename;
	// in every failure case the target is unchanged.
	status_t Commit();
	bool IsCommitted() const { return fCommitted; }
	const char* TargetPath() const { return fTarget.c_str(); }

	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	status_t SetSize(off_t size) override;

private:
	status_t Begin(const std::string& target, uint32 openMode);
	void Abort();
	void Failed(ssize_t result, size_t expected);

	std::string fTarget;
	std::string fTemp;
	status_t fWriteError = B_OK;
	bool fCommitted = false;
};

// Replaces the file at path with data through a BAtomicFile, keeping its
// attributes and permissions.
status_t write_file_atomically(const char* path, const void* data, size_t size);

// Removes the temporary files that interrupted rewrites left in folder
// and in its subfolders down to depth levels (0: the folder alone): only
// plain files named like this class's temporaries whose last change is
// older than before, so a rewrite still under way (in this or another
// process) keeps its file. Symbolic links are neither removed nor
// followed. Answers how many files were removed.
int32 remove_stale_atomic_temporaries(
	const char* folder, const struct timespec& before, int32 depth);
