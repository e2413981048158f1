// A folded section of the settings and data page: the summary names the
// section and says what it is for; the contents open on demand.
import type { ReactNode } from 'react';
import { ChevronRight, TriangleAlert } from 'lucide-react';

export { revealSection } from '../ui/reveal_section';

export interface SettingsSectionProps {
  name: string;
  description?: ReactNode;
  warning?: ReactNode;
  children: ReactNode;
  id?: string;
}

export function SettingsSection({ name, description, warning, children, id }: SettingsSectionProps) {
  return (
    <details id={id} className="group scroll-mt-4 rounded-lg border border-gray-200 bg-white">
      <summary className="flex cursor-pointer list-none items-start gap-2 rounded-lg p-4 hover:bg-gray-50 [&::-webkit-details-marker]:hidden">
        <ChevronRight className="mt-0.5 h-4 w-4 shrink-0 text-gray-500 transition-transform group-open:rotate-90" aria-hidden />
        <span className="min-w-0 space-y-1">
          <span className="block font-bold text-gray-900">{name}</span>
          {description && <span className="block text-sm text-gray-600">{description}</span>}
          {warning && (
            <span role="status" className="flex items-start gap-1.5 rounded-md border border-amber-300 bg-amber-50 px-2 py-1 text-sm text-amber-900">
              <TriangleAlert className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" aria-hidden />
              <span>{warning}</span>
            </span>
          )}
        </span>
      </summary>
      <div className="border-t border-gray-200 p-4">{children}</div>
    </details>
  );
}
