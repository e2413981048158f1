// Test-only: lets the journey tests mount the file viewer or the received
// copies panel on their own, outside any page. Installed only on pages served
// by the test host (see test_hooks.tsx); the window never reaches it.
import { FileViewer } from './FileViewer';
import { HandoffCopiesPanel } from '../exchange/HandoffCopiesPanel';
import { testMount } from '../app/TestMount';

interface ViewerTestHooks {
  showFileViewer(path: string, name: string): void;
  showCopiesPanel(target: { workerId: number } | { companyId: number }): void;
  unmount(): void;
}

declare global {
  interface Window {
    __calverondViewerTest?: ViewerTestHooks;
  }
}

const { mount, unmount } = testMount('viewer-test');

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
    unmount,
  };
}
