// Test-only: lets the journey tests mount the file viewer or the received
// copies panel on their own, outside any page. Installed only on pages served
// by the test host (see test_hooks.tsx); the window never reaches it.
import { createRoot, type Root } from 'react-dom/client';
import { FileViewer } from './FileViewer';
import { HandoffCopiesPanel } from './HandoffCopiesPanel';
import { ToastProvider } from './toast';

export interface ViewerTestHooks {
  showFileViewer(path: string, name: string): void;
  showCopiesPanel(target: { workerId: number } | { companyId: number }): void;
  unmount(): void;
}

declare global {
  interface Window {
    __calverondViewerTest?: ViewerTestHooks;
  }
}

let root: Root | null = null;

function mount(node: React.ReactNode): void {
  if (!root) {
    const holder = document.createElement('div');
    holder.dataset.viewerTest = '1';
    document.body.appendChild(holder);
    root = createRoot(holder);
  }
  root.render(<ToastProvider>{node}</ToastProvider>);
}

export function installViewerTestHooks(): void {
  window.__calverondViewerTest = {
    showFileViewer(path, name) {
      const close = () => mount(<FileViewer path={null} name="" onClose={() => {}} />);
      mount(<FileViewer path={path} name={name} onClose={close} />);
    },
    showCopiesPanel(target) {
      mount(
        <div className="fixed inset-x-0 top-0 z-30 m-4 max-w-2xl rounded-lg bg-white p-4 shadow-xl">
          {'workerId' in target ? <HandoffCopiesPanel workerId={target.workerId} /> : <HandoffCopiesPanel companyId={target.companyId} />}
        </div>,
      );
    },
    unmount() {
      root?.unmount();
      root = null;
    },
  };
}
