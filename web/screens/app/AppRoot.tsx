// The application root: the terms-consent gate and, behind it, the workspace.
// The workspace (every page, runner and dialog, with the libraries they use)
// is a chunk of its own that loads once the gate lets the application in, so
// the start of the window parses only the gate.
import { lazy, Suspense } from 'react';
import { LoaderCircle } from 'lucide-react';
import { TermsConsentGate } from './consent/TermsConsentGate';
import { ToastProvider } from '../ui/Toast';

const Workspace = lazy(() => import('./Workspace').then((m) => ({ default: m.Workspace })));

function Starting() {
  return (
    <div className="flex h-screen items-center justify-center gap-2 text-gray-600">
      <LoaderCircle className="h-5 w-5 animate-spin" aria-hidden />
      起動しています…
    </div>
  );
}

export function AppRoot() {
  return (
    <TermsConsentGate>
      <ToastProvider>
        <Suspense fallback={<Starting />}>
          <Workspace />
        </Suspense>
      </ToastProvider>
    </TermsConsentGate>
  );
}
