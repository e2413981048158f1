// Test-only: lets the journey tests make a page throw while rendering (to see
// the page-level error panel) and stand in for a form with unsaved input (to
// see the question before leaving). The hook is installed only when the page is
// served by the test host (plain HTTP on 127.0.0.1); the application window
// serves its pages from app://, where nothing here is reachable.
import { useSyncExternalStore } from 'react';
import type { OutputTestHooks } from '../../../output/test_hooks';
import { setUnsavedMessage } from '../leave_guard';
import { startupStates } from '../../../core/startup_queue';
import { installViewerTestHooks } from '../../ui/ViewerTestHooks';
import { installIntakeTestHooks } from '../../../exchange/intake_test_hooks';
import { installReadTestHooks } from '../../../received/testing/read_hooks';
import { installForeignTestHooks } from '../../../exchange/external_test_hooks';
import { installOcrTestHooks } from '../../../received/ocr_test_hooks';
import { installHelpTestHooks } from '../../help/HelpTestHooks';
import { installSubmissionTestHooks } from '../../exchange/submission_test_hooks';
import { installRequestKitTestHooks } from '../../../output/request_kit_test_hooks';
import { installLocalAiTestHooks } from '../../../received/local_ai_test_hooks';
import { wording } from '../../../core/terminology';

const broken = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  for (const l of [...listeners]) l();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function isTestHostPage(): boolean {
  const loc = globalThis.location;
  return !!loc && loc.protocol === 'http:' && loc.hostname === '127.0.0.1';
}

interface CalverondTestHooks {
  breakPage(page: string): void;
  repairPage(page: string): void;
  setUnsaved(message: string | null): void;
  /** Where each start-up notice stands in its queue. */
  startup(): Record<string, string>;
  output?: OutputTestHooks;
}

const TEST_FORM = Symbol('test form');

declare global {
  interface Window {
    __calverondTest?: CalverondTestHooks;
  }
}

export function installTestHooks(): void {
  if (!isTestHostPage() || window.__calverondTest) return;
  installViewerTestHooks();
  installIntakeTestHooks();
  installReadTestHooks();
  installForeignTestHooks();
  installOcrTestHooks();
  installHelpTestHooks();
  installSubmissionTestHooks();
  installRequestKitTestHooks();
  installLocalAiTestHooks();
  window.__calverondTest = {
    breakPage(page) {
      broken.add(page);
      changed();
    },
    repairPage(page) {
      broken.delete(page);
      changed();
    },
    setUnsaved(message) {
      setUnsavedMessage(TEST_FORM, message === null ? null : wording(message));
    },
    startup: startupStates,
  };
  void import('../../../output/test_hooks').then(async (m) => {
    m.installOutputTestHooks(window.__calverondTest!, async () => {
      (await import('../../settings/FixedItemsTestHook')).openFixedItemsEditorForTest();
    });
    (await import('../test_panels')).installPanelTestHooks(window.__calverondTest!.output!);
  });
}

/** Throws while rendering when the tests have broken this page. */
export function PageFault({ page }: { page: string }) {
  useSyncExternalStore(
    subscribe,
    () => version,
    () => version,
  );
  if (broken.has(page)) throw new Error(`テスト用に壊した画面です（${page}）`);
  return null;
}
