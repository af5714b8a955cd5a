/*
 * Lists a zip's contents through the shell's automation objects. Open asks the shell for a Folder
 * on the zip's path and wraps it; List walks that folder's items by index and wraps each
 * sub-folder in turn. An inner folder's items are read when its own List is called, so the zip is
 * explored step by step through live COM objects.
 */
#include "ZipListing.h"

#include <windows.h>
#include <shldisp.h>

#include "ComHandles.h"

namespace {

class ShellFolder : public ZipFolder {
public:
    // Takes over the caller's reference; both callers pass release().
    explicit ShellFolder(Folder* folder) : folder_(folder) {}

    void List(std::vector<ZipItem>& out) override {
        out.clear();
        UniqueCom<FolderItems> items;
        long count = 0;
        if (FAILED(folder_->Items(items.put())) || !items || FAILED(items->get_Count(&count))) return;
        for (long i = 0; i < count; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            UniqueCom<FolderItem> item;
            if (FAILED(items->Item(index, item.put())) || !item) continue;
            UniqueBstr path;
            VARIANT_BOOL isFolder = VARIANT_FALSE;
            if (FAILED(item->get_Path(path.put())) || !path.get() || FAILED(item->get_IsFolder(&isFolder))) continue;
            ZipItem z;
            z.path = path.get();
            z.isFolder = isFolder != VARIANT_FALSE;
            if (z.isFolder) {
                UniqueCom<IDispatch> dispatch;
                UniqueCom<Folder> sub;
                // GetFolder gives a bare IDispatch, so Folder has to be queried for. If either
                // step fails the item is passed on as a file, which keeps isFolder true just where
                // folder is set.
                if (SUCCEEDED(item->get_GetFolder(dispatch.put())) && dispatch &&
                    SUCCEEDED(dispatch->QueryInterface(IID_Folder, reinterpret_cast<void**>(sub.put()))) && sub)
                    z.folder.reset(new ShellFolder(sub.release()));
                else
                    z.isFolder = false;
            }
            out.push_back(std::move(z));
        }
    }

private:
    UniqueCom<Folder> folder_;
};

class ShellZipSource : public ZipSource {
public:
    ShellZipSource() {
        // A failed creation leaves shell_ null, which Open tests on each call.
        CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch,
                         reinterpret_cast<void**>(shell_.put()));
    }

    std::unique_ptr<ZipFolder> Open(const std::wstring& zipPath) override {
        if (!shell_) return nullptr;
        VARIANT where;
        VariantInit(&where);
        where.vt = VT_BSTR;
        where.bstrVal = SysAllocString(zipPath.c_str());
        UniqueCom<Folder> folder;
        const HRESULT hr = shell_->NameSpace(where, folder.put());
        // Frees the BSTR ahead of both exits below. NameSpace can succeed and still give no
        // folder, hence the two tests.
        VariantClear(&where);
        if (FAILED(hr) || !folder) return nullptr;
        return std::unique_ptr<ZipFolder>(new ShellFolder(folder.release()));
    }

private:
    UniqueCom<IShellDispatch> shell_;
};

}  // namespace

std::unique_ptr<ZipSource> MakeShellZipSource() { return std::unique_ptr<ZipSource>(new ShellZipSource()); }
