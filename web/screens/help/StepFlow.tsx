// A numbered strip of step cards with arrows between them.
import { Fragment } from 'react';
import { ArrowRight } from 'lucide-react';
import { applyTerminology } from '../../core/terminology';
import type { PageId } from '../app/navigation';
import type { FlowStep, FlowTone } from './help_types';
import { TONES } from './tones';

export interface StepFlowProps {
  steps: readonly FlowStep[];
  tone?: FlowTone;
  /** 1-based numbers of the steps to highlight. */
  current?: readonly number[];
  onNavigate?: (page: PageId) => void;
}

export function StepFlow({ steps, tone = 'green', current = [], onNavigate }: StepFlowProps) {
  const t = TONES[tone];
  return (
    <ol className="flex flex-wrap items-stretch gap-y-2" data-tone={tone}>
      {steps.map((step, i) => {
        const n = i + 1;
        const lit = current.includes(n);
        const Icon = step.icon;
        const body = (
          <>
            <span className="flex items-center gap-1.5">
              <span className={`flex h-5 w-5 shrink-0 items-center justify-center rounded-full text-xs font-bold ${t.badge}`}>{n}</span>
              <Icon className={`h-4 w-4 shrink-0 ${t.icon}`} aria-hidden />
            </span>
            <span className="mt-1 block text-sm font-bold text-gray-900">{step.title}</span>
            {step.sub && <span className="mt-0.5 block text-xs text-gray-600">{step.sub}</span>}
            {step.where && <span className="mt-1 block text-xs text-gray-500">{applyTerminology(step.where)}</span>}
          </>
        );
        const card = `block h-full w-36 rounded-lg border bg-white p-2 text-left ${t.border} ${lit ? t.highlight : ''}`;
        const page = step.page;
        return (
          <Fragment key={n}>
            {i > 0 && (
              <li aria-hidden className="flex items-center px-1 text-gray-400">
                <ArrowRight className="h-4 w-4" />
              </li>
            )}
            <li data-step={n} data-current={lit ? 'true' : undefined}>
              {page !== undefined && onNavigate ? (
                <button type="button" className={`${card} hover:bg-gray-50`} onClick={() => onNavigate(page)}>
                  {body}
                </button>
              ) : (
                <div className={card}>{body}</div>
              )}
            </li>
          </Fragment>
        );
      })}
    </ol>
  );
}
