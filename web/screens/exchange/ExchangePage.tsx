// The page "書類のやりとり": hand-offs from Pellumo, and the submission files
// exchanged outside a project's own request workflow.
import { useEffect } from 'react';
import type { ExchangePageProps } from '../app/slots/types';
import { HelpButton } from '../help/HelpButton';
import { revealSection } from '../ui/reveal_section';
import { HandoffReceiveSection } from './HandoffReceive';
import { SubmissionPage } from './SubmissionPage';

export function ExchangePage({ onNavigate, onOpenRequest, focusSection }: ExchangePageProps) {
  // Each new request (a new serial) scrolls again, even to the same section.
  useEffect(() => {
    if (!focusSection) return;
    const frame = requestAnimationFrame(() => revealSection(document.getElementById(`exchange-${focusSection.id}`)));
    return () => cancelAnimationFrame(frame);
  }, [focusSection]);

  return (
    <div className="space-y-4">
      <div className="space-y-1">
        <div className="flex flex-wrap items-center gap-3">
          <h1 className="text-xl font-bold text-gray-900">書類のやりとり</h1>
          <HelpButton topic="exchange" />
        </div>
        <p className="text-sm text-gray-600">届いた写し・安全写真の確認と、元請・下請の提出ファイルを扱います。</p>
      </div>
      <div id="exchange-pellumo" className="scroll-mt-4">
        <HandoffReceiveSection />
      </div>
      <div id="exchange-submission" className="scroll-mt-4">
        <SubmissionPage onNavigate={onNavigate} onOpenRequest={onOpenRequest} />
      </div>
    </div>
  );
}
