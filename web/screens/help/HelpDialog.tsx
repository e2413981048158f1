// The help dialog of one topic: diagrams, numbered steps and questions.
import { useRef } from 'react';
import { CircleHelp, X } from 'lucide-react';
import { action } from '../ui/buttons';
import { Modal } from '../ui/Modal';
import { HELP_TOPICS } from './help_topics';
import type { HelpTopicId } from './help_types';
import { VideoGuideButton } from './VideoGuideButton';

export interface HelpDialogProps {
  topic: HelpTopicId;
  onClose: () => void;
}

export function HelpDialog({ topic, onClose }: HelpDialogProps) {
  const t = HELP_TOPICS[topic];
  const closeRef = useRef<HTMLButtonElement>(null);
  const titleId = `help-title-${topic}`;
  return (
    <Modal open onEscape={onClose} onBackdrop={onClose} initialFocus={closeRef} className="p-4" backdropTestId="help-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-help-topic={topic}
        className="flex max-h-[90vh] w-full max-w-4xl flex-col rounded-xl bg-white shadow-2xl"
      >
        <header className="flex items-center gap-2 border-b border-gray-200 px-5 py-3">
          <CircleHelp className="h-5 w-5 text-green-700" aria-hidden />
          <h2 id={titleId} className="flex-1 text-base font-bold text-gray-900">
            {t.title}
          </h2>
          <button type="button" title="閉じる" aria-label="閉じる" className="rounded p-1 text-gray-500 hover:bg-gray-100" onClick={onClose}>
            <X className="h-5 w-5" aria-hidden />
          </button>
        </header>
        {/* Focusable, so PageDown and the arrow keys scroll the topic from the keyboard. */}
        <div
          role="region"
          aria-label={`${t.title}の説明`}
          tabIndex={0}
          className="min-h-0 flex-1 space-y-5 overflow-y-auto px-5 py-4 text-sm text-gray-800 focus:outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-blue-600"
        >
          <p className="text-gray-700">{t.subtitle}</p>
          {t.diagrams.map((d) => (
            <section key={d.caption} aria-label={`図：${d.caption}`}>
              <h3 className="mb-2 text-sm font-bold text-gray-900">図：{d.caption}</h3>
              <div className="overflow-x-auto">{d.render()}</div>
            </section>
          ))}
          <section aria-label="手順">
            <h3 className="mb-2 text-sm font-bold text-gray-900">手順</h3>
            <ol className="space-y-3">
              {t.steps.map((s, i) => {
                const Icon = s.icon;
                return (
                  <li key={s.title} className="flex gap-3">
                    <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-green-700 text-xs font-bold text-white">{i + 1}</span>
                    <div className="min-w-0">
                      <p className="flex items-center gap-1.5 font-bold text-gray-900">
                        <Icon className="h-4 w-4 shrink-0 text-green-700" aria-hidden />
                        {s.title}
                      </p>
                      <p className="mt-0.5 text-gray-700">{s.body}</p>
                    </div>
                  </li>
                );
              })}
            </ol>
          </section>
          {t.faq.length > 0 && (
            <section aria-label="こんなときは" className="rounded-lg border border-amber-200 bg-amber-50 p-4">
              <h3 className="mb-2 text-sm font-bold text-amber-900">こんなときは</h3>
              <dl className="space-y-3">
                {t.faq.map((f) => (
                  <div key={f.q}>
                    <dt className="font-bold text-gray-900">Q. {f.q}</dt>
                    <dd className="mt-0.5 text-gray-700">A. {f.a}</dd>
                  </div>
                ))}
              </dl>
            </section>
          )}
        </div>
        <footer className="flex items-center justify-between gap-3 border-t border-gray-200 px-5 py-3">
          <VideoGuideButton />
          <button type="button" ref={closeRef} {...action('secondary', 'shrink-0 whitespace-nowrap')} onClick={onClose}>
            閉じる
          </button>
        </footer>
      </div>
    </Modal>
  );
}
