// The terms text as a scrollable document that reports, once, when its end has
// been reached (or when it fits without scrolling).
import { useEffect, useLayoutEffect, useRef } from 'react';
import { isScrolledToEnd, parseTermsMarkdown, splitBold, type TermsBlock } from './terms_markdown';

function Runs({ text }: { text: string }) {
  return <>{splitBold(text).map((run, i) => (run.bold ? <strong key={i}>{run.text}</strong> : <span key={i}>{run.text}</span>))}</>;
}

function Block({ block }: { block: TermsBlock }) {
  switch (block.kind) {
    case 'h1':
      return (
        <h2 className="mb-4 text-lg font-bold text-gray-900">
          <Runs text={block.text} />
        </h2>
      );
    case 'h2':
    case 'h3':
      return (
        <h3 className="mt-5 mb-2 text-base font-bold text-gray-900">
          <Runs text={block.text} />
        </h3>
      );
    case 'hr':
      return <hr className="my-4 border-gray-200" />;
    case 'quote':
      return (
        <p className="my-2 border-l-4 border-gray-300 pl-3 text-gray-600">
          <Runs text={block.text} />
        </p>
      );
    case 'li':
      return (
        <div className={`my-1 flex gap-2 ${block.nested ? 'pl-10' : 'pl-4'}`}>
          <span className="shrink-0">{block.marker}</span>
          <span>
            <Runs text={block.text} />
          </span>
        </div>
      );
    default:
      return (
        <p className="my-2">
          <Runs text={block.text} />
        </p>
      );
  }
}

export function TermsDocument({ text, onReadToEnd, className = '' }: { text: string; onReadToEnd?: () => void; className?: string }) {
  const box = useRef<HTMLDivElement>(null);
  const fired = useRef(false);
  const callback = useRef(onReadToEnd);
  callback.current = onReadToEnd;

  const test = () => {
    const el = box.current;
    if (!el || fired.current || !callback.current) return;
    if (isScrolledToEnd(el.scrollTop, el.clientHeight, el.scrollHeight)) {
      fired.current = true;
      callback.current();
    }
  };

  // After every layout: a text short enough to fit counts as read at once.
  useLayoutEffect(test);
  useEffect(() => {
    window.addEventListener('resize', test);
    return () => window.removeEventListener('resize', test);
  });

  return (
    <div
      ref={box}
      role="document"
      aria-label="利用規約の全文"
      tabIndex={0}
      onScroll={test}
      className={`overflow-y-auto rounded-md border border-gray-200 bg-white px-6 py-4 text-sm leading-relaxed text-gray-800 focus:outline-2 focus:outline-green-600 ${className}`}
    >
      {parseTermsMarkdown(text).map((block, i) => (
        <Block key={i} block={block} />
      ))}
    </div>
  );
}
